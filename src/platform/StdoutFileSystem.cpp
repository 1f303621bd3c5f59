/*
 * Sends documents and short answers to standard output through the platform's StdoutSink. A failed
 * write there throws through FailStandardOutput. PrintAndFinish turns that RunError into a message
 * and status 1.
 */
#include "platform/StdoutFileSystem.h"

#include <cstdio>

#include "output/RunError.h"

namespace wakegen {

std::unique_ptr<TextStream> StdoutFileSystem::CreateTextFile(const std::string& path) {
  (void)path;
  return std::make_unique<TextStream>(StdoutSink());
}

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += " " WAKEGEN_VERSION
          "\n"
          "Copyright (c) 2026 the wakegen developers\n"
          "MIT License: free to use, copy, change and share, without warranty; see LICENSE.\n";
  return text;
}

int PrintAndFinish(std::string_view program, std::string_view text) {
  try {
    // Append returns only once every byte is written; otherwise it throws.
    StdoutSink()->Append(text);
    return 0;
  } catch (const RunError& error) {
    // The precision bounds the read, since a string_view need not be null-terminated.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 error.what());
  }
  return 1;
}

void FailStandardOutput(std::string_view reason) {
  throw RunError(ErrorKind::FileError, "cannot write standard output: " + std::string(reason));
}

}  // namespace wakegen
