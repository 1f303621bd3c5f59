#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "generator/Fields.h"
#include "generator/SizeChecks.h"
#include "output/DocumentFormat.h"
#include "output/FileSystemObject.h"

namespace wakegen {

// The texts of the parameter fields, in the order of Field.
using FieldTexts = std::array<std::string, kFieldCount>;

// The fields' initial texts.
inline FieldTexts DefaultFieldTexts() {
  FieldTexts texts;
  for (const FieldInfo& field : kFields) {
    texts[static_cast<std::size_t>(field.Id)] = field.Default;
  }
  return texts;
}

// How a run writes its document, chosen before it starts.
struct RunSettings {
  // The document carries the wake surface as the mesh "object01" ahead of the figure, with the
  // root's weight lines naming exactly the figure's thread bones.
  bool Mesh = false;
  // The format to write whatever the path's extension says; nothing: the extension decides.
  std::optional<DocumentFormat> Format;
  // Frames per second of a glTF document's animation (at least 1).
  std::int32_t FramesPerSecond = kDefaultFramesPerSecond;
  // The frame count is the period of an endless wake: every pair starts a wave each period and
  // the document holds one period, its last frame posed as its first.
  bool Loop = false;
  // A glTF document keeps the rig's own frame (spine along +Y, ripples along Z) instead of
  // lying on the ground plane of a Y-up scene.
  bool Upright = false;
  // The thread divisions, thread length and speed must be wholly numbers, like the other
  // fields, instead of giving the number they begin with (0 when none).
  bool Strict = false;
};

// What one run reads: the fields' texts, the settings, the memory the run may plan to use (0
// bytes when not known) and the processors it may keep busy at once (0 when not known: the run
// starts the threads it would on a machine of several), as they stand when the run starts.
struct RunRequest {
  FieldTexts Texts = DefaultFieldTexts();
  RunSettings Settings;
  MemoryLimit Budget;
  std::uint32_t Processors = 0;

  const std::string& Text(Field field) const { return Texts[static_cast<std::size_t>(field)]; }
};

// The two questions of a run, in the order it asks them.
class RunPrompts {
 public:
  virtual ~RunPrompts() = default;
  // The path prompt (kPathPrompt); the typed path, or nothing when the user cancels.
  virtual std::optional<std::string> AskPath() = 0;
  // The frame prompt (kFramesPrompt); `offer` is the frame count the run suggests: the last key
  // any wave sets, or with Loop the shortest period (nothing when no wave sets a key). The typed
  // text, or nothing when the user cancels.
  virtual std::optional<std::string> AskFrameCount(std::optional<std::int64_t> offer) = 0;
};

// What a run tells the program that starts it while it works.
class RunReports {
 public:
  virtual ~RunReports() = default;
  // Shows the progress of the run, e.g. "Writing...".
  virtual void SetCaption(std::string_view caption) = 0;
  // Tells the user why the run failed; `message` names the kind, the field and the text.
  virtual void ReportFailure(std::string_view message) = 0;
  // How far the writing has come: `done` of about `total` bytes. Returning false cancels the
  // run, which then ends as a cancelled prompt does.
  virtual bool Progress(std::uint64_t done, std::uint64_t total) {
    (void)done;
    (void)total;
    return true;
  }
  // Runs `close`, the document's last step, which waits for the disk (the last blocks, the
  // flush, the rename); the window goes on handling its events meanwhile. Throws what `close`
  // throws.
  virtual void AwaitClose(const std::function<void()>& close) { close(); }
};

// The program that starts runs (the window, the command line, the page or a test): it asks the
// prompts, hears the reports and gives the file system the documents are written to.
class RunHost : public RunPrompts, public RunReports {
 public:
  // The file system of the session; asked for once, at the session's first run.
  virtual std::unique_ptr<FileSystemObject> CreateFileSystem() = 0;
};

}  // namespace wakegen
