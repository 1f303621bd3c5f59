/*
 * Plays the user and the disk for a generation run. Run hands the host to RunGeneration both as
 * the request and as the callbacks; the prompts answer from preset members and record what was
 * asked, while files go to the shared in-memory Disk. Generate and Lines turn the result into text
 * that tests can compare.
 */
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

namespace wakegen::test {

ScriptedHost::ScriptedHost() {
  for (const FieldInfo& field : kFields) {
    Set(field.Id, std::string(field.Default));
  }
}

const std::string& ScriptedHost::Document() const {
  // Static because the function returns a reference, which must stay valid after the failure is
  // recorded and the call returns.
  static const std::string kNone;
  const auto found = Disk->Files.find(Path.value_or(""));
  if (found == Disk->Files.end()) {
    ADD_FAILURE() << "no document was written";
    return kNone;
  }
  return found->second;
}

void ScriptedHost::Set(const WakeTexts& texts) {
  // The order must be that of Field, since SetFields stores by position.
  SetFields({texts.SpineDivs, texts.SpineLength, texts.ThrDiv, texts.ThrLen, texts.Speed});
  Frames = texts.Frames;
}

// Path and Frames are not part of the request; the run gets them through AskPath and
// AskFrameCount.
RunRequest ScriptedHost::Request() const {
  RunRequest request;
  request.Texts = Fields;
  request.Settings.Mesh = Mesh;
  request.Settings.Format = Format;
  request.Settings.FramesPerSecond = Fps;
  request.Settings.Loop = Looped;
  request.Settings.Upright = Upright;
  request.Settings.Strict = StrictNumbers;
  request.Budget = {Budget};
  request.Processors = Cores;
  return request;
}

void ScriptedHost::SetCaption(std::string_view caption) { Captions.emplace_back(caption); }

std::optional<std::string> ScriptedHost::AskPath() {
  Prompts.emplace_back(kPathPrompt);
  return Path;
}

std::optional<std::string> ScriptedHost::AskFrameCount(std::optional<std::int64_t> offer) {
  Prompts.emplace_back(kFramesPrompt);
  FrameOffers.push_back(offer);
  return Frames;
}

void ScriptedHost::ReportFailure(std::string_view message) { Failures.emplace_back(message); }

std::unique_ptr<FileSystemObject> ScriptedHost::CreateFileSystem() {
  // Each file system shares Disk, so Document can still read the files once the run has dropped
  // it.
  return std::make_unique<MemoryFileSystem>(Disk);
}

RunOutcome Run(ScriptedHost& host, SessionState& session) {
  return RunGeneration(host.Request(), host, session);
}

std::string Generate(ScriptedHost& host, SessionState& session) {
  // Returns before Document, which would fail the test over a run that was meant to write nothing.
  if (Run(host, session) != RunOutcome::Written) {
    return "";
  }
  return host.Document();
}

std::vector<std::string> Lines(const std::string& document) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < document.size()) {
    const std::size_t end = document.find("\r\n", begin);
    // An unterminated last line fails the test but is still returned.
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no CR LF";
      lines.push_back(document.substr(begin));
      break;
    }
    lines.push_back(document.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

}  // namespace wakegen::test
