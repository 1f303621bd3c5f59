#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/GenerationRun.h"
#include "platform/MemoryFileSystem.h"

namespace wakegen::test {

// The five field texts of one wake, in the window's order, and the answer to the frame prompt.
struct WakeTexts {
  const char* Name;  // the row's name in a table of cases
  const char* SpineDivs;
  const char* SpineLength;
  const char* ThrDiv;
  const char* ThrLen;
  const char* Speed;
  const char* Frames;
};

// The texts of the 65-line example document (tests/golden/example.an8).
inline constexpr WakeTexts kExampleTexts = {"Example", "1", "1", "1", "20", "1", "3"};

// The prompts and captions of a run that writes its document, in order.
inline const std::vector<std::string> kRunPrompts = {"Input a FilePath Please.",
                                                     "How Many Frames?"};
inline const std::vector<std::string> kRunCaptions = {"Creating...", "Writing...",
                                                      "Closing File...", "Done!"};

// A host that answers from a script: field texts, the two prompt answers, an in-memory disk.
// It records the captions, the prompts and the failures a run shows.
class ScriptedHost : public RunHost {
 public:
  ScriptedHost();

  FieldTexts Fields;
  std::optional<std::string> Path = "wake.an8";  // nothing: the user cancels
  std::optional<std::string> Frames = "10";
  std::uint64_t Budget = 0;
  std::uint32_t Cores = 0;                     // the request's processors; 0: not known
  bool Mesh = false;                           // the document carries the mesh object01
  std::optional<DocumentFormat> Format;        // nothing: the path's extension decides
  std::int32_t Fps = kDefaultFramesPerSecond;  // of a glTF document's animation
  bool StrictNumbers = false;                  // what Strict() answers
  bool Looped = false;                         // what Loop() answers
  bool Upright = false;                        // a glTF document keeps the rig's frame
  std::shared_ptr<MemoryDisk> Disk = std::make_shared<MemoryDisk>();

  std::vector<std::string> Captions;
  std::vector<std::string> Prompts;
  std::vector<std::optional<std::int64_t>> FrameOffers;  // what the frame prompts offered
  std::vector<std::string> Failures;

  // What a run with the script reads: the fields, the settings and the budget.
  RunRequest Request() const;

  void Set(Field field, std::string text) {
    Fields[static_cast<std::size_t>(field)] = std::move(text);
  }
  // The texts of all fields, in the order of Field.
  using FieldLiterals = std::array<const char*, kFieldCount>;
  void SetFields(const FieldLiterals& texts) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      Fields[i] = texts[i];
    }
  }
  // Takes the five field texts and the frame answer of `texts`.
  void Set(const WakeTexts& texts);
  // The document written at Path; fails the test when there is none.
  const std::string& Document() const;

  std::optional<std::string> AskPath() override;
  std::optional<std::string> AskFrameCount(std::optional<std::int64_t> offer) override;
  void SetCaption(std::string_view caption) override;
  void ReportFailure(std::string_view message) override;
  std::unique_ptr<FileSystemObject> CreateFileSystem() override;
};

// One run of the host's script and request.
RunOutcome Run(ScriptedHost& host, SessionState& session);

// One run with the host's script in fresh session; the document it wrote, or "" when none.
std::string Generate(ScriptedHost& host, SessionState& session);

// The lines of a document, without their CR LF ends.
std::vector<std::string> Lines(const std::string& document);

}  // namespace wakegen::test
