#pragma once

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

// What a run needs of the program that starts it: the window, the command line or a test.
class RunHost {
 public:
  virtual ~RunHost() = default;
  // The current text of a parameter field.
  virtual std::string FieldText(Field field) = 0;
  // Shows the progress of the run, e.g. "Writing...".
  virtual void SetCaption(std::string_view caption) = 0;
  // A modal prompt with `message`; the typed text, or nothing when the user cancels.
  virtual std::optional<std::string> InputBox(std::string_view message) = 0;
  // Tells the user why the run failed; `message` names the kind, the field and the text.
  virtual void ReportFailure(std::string_view message) = 0;
  // The file system the documents are written to; asked for once, at the first run.
  virtual std::unique_ptr<FileSystemObject> CreateFileSystem() = 0;
  // The memory a run may plan to use now, and which limit sets it; 0 bytes when not known.
  virtual MemoryLimit MemoryBudget() { return {}; }
  // The processors the run may keep busy at once; 0 when not known, and the run starts the
  // threads it would on a machine of several.
  virtual std::uint32_t Processors() { return 0; }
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
  // Whether the document carries the wake surface as the mesh "object01" ahead of the figure,
  // with the root's weight lines naming exactly the figure's thread bones.
  virtual bool WriteMesh() { return false; }
  // The format to write whatever the path's extension says; nothing: the extension decides.
  virtual std::optional<DocumentFormat> FormatOverride() { return std::nullopt; }
  // Frames per second of a glTF document's animation (at least 1).
  virtual std::int32_t FramesPerSecond() { return kDefaultFramesPerSecond; }
  // Whether the frame count is the period of an endless wake: every pair starts a wave each
  // period and the document holds one period, its last frame posed as its first.
  virtual bool Loop() { return false; }
  // Whether a glTF document keeps the rig's own frame (spine along +Y, ripples along Z) instead
  // of lying on the ground plane of a Y-up scene.
  virtual bool GltfUpright() { return false; }
  // Whether the thread divisions, thread length and speed must be wholly numbers, like the
  // other fields, instead of giving the number they begin with (0 when none).
  virtual bool Strict() { return false; }
};

}  // namespace wakegen
