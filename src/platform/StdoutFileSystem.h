#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "output/FileSink.h"
#include "output/FileSystemObject.h"

namespace wakegen {

// The document goes to standard output ("--output -"). The bytes go out as they are made, so
// there is nothing to replace atomically: a write that fails part way leaves what was written.
// The run's buffer holds the first megabyte, so a run that fails before writing prints nothing.
class StdoutFileSystem : public FileSystemObject {
 public:
  // Ignores the path: every document of this file system is standard output.
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path) override;
};

// A sink that writes its bytes to standard output, whatever the format of the document.
std::unique_ptr<FileSink> StdoutSink();

// The failure of a write to standard output for `reason` as the system gives it, e.g.
// "cannot write standard output: No space left on device (file error)".
[[noreturn]] void FailStandardOutput(std::string_view reason);

// Prints an answer such as the help text; the exit status: 0, or 1 after the message
// "PROGRAM: cannot write standard output: REASON (file error)" on standard error when not all
// of it got there (a full disk, a closed pipe).
int PrintAndFinish(std::string_view program, std::string_view text);

// The answer to --version of either program: its name and version, then the copyright and the
// licence it is shared under.
std::string VersionText(std::string_view program);

}  // namespace wakegen
