/*
 * Plays the user and the disk for a generation run: prompts are answered from stored texts, files
 * go to memory, and captions, prompts and failures are recorded in call order. The constructor
 * loads the default field texts, a test overrides some of them, and Generate runs and hands back
 * the written document. Nothing here clears the records, so a second run on the same host adds to
 * them.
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
  // The function returns a reference, so the empty fallback has to outlive the call.
  static const std::string kNone;
  const auto found = Disk->Files.find(Path.value_or(""));
  if (found == Disk->Files.end()) {
    ADD_FAILURE() << "no document was written";
    return kNone;
  }
  return found->second;
}

void ScriptedHost::Set(const WakeTexts& texts) {
  SetFields({texts.SpineDivs, texts.SpineLength, texts.ThrDiv, texts.ThrLen, texts.Speed});
  Frames = texts.Frames;
}

std::string ScriptedHost::FieldText(Field field) { return Fields[static_cast<std::size_t>(field)]; }

void ScriptedHost::SetCaption(std::string_view caption) { Captions.emplace_back(caption); }

std::optional<std::string> ScriptedHost::InputBox(std::string_view message) {
  Prompts.emplace_back(message);
  // Any message other than the path prompt gets the frame answer.
  return message == kPathPrompt ? Path : Frames;
}

void ScriptedHost::ReportFailure(std::string_view message) { Failures.emplace_back(message); }

std::unique_ptr<FileSystemObject> ScriptedHost::CreateFileSystem() {
  return std::make_unique<MemoryFileSystem>(Disk);
}

std::string Generate(ScriptedHost& host, SessionState& session) {
  if (RunGeneration(host, session) != RunOutcome::Written) {
    return "";
  }
  return host.Document();
}

std::vector<std::string> Lines(const std::string& document) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < document.size()) {
    const std::size_t end = document.find("\r\n", begin);
    // A rest without CR LF fails the test but is still returned as a line.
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
