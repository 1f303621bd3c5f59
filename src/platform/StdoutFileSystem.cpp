#include "platform/StdoutFileSystem.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "output/RunError.h"

namespace wakegen {

namespace {

class StandardOutputSink : public FileSink {
 public:
  void Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        FailStandardOutput(written < 0 ? errno : EIO);
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Every byte has gone out when Append returns; a pipe or terminal has nothing to commit.
  void Commit() override {}

  // Only a regular file behind standard output has a known room; pipes and terminals have none.
  void EnsureRoom(std::uint64_t bytes) override {
    struct stat status {};
    struct statvfs disk {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fstatvfs(STDOUT_FILENO, &disk) != 0) {
      return;
    }
    const std::uint64_t free = std::uint64_t{disk.f_bavail} * disk.f_frsize;
    if (bytes > free) {
      FailNoRoomIn("standard output", static_cast<double>(bytes), static_cast<double>(free));
    }
  }
};

}  // namespace

std::unique_ptr<TextStream> StdoutFileSystem::CreateTextFile(const std::string& path,
                                                             bool overwrite, bool unicode) {
  (void)path;
  (void)overwrite;
  (void)unicode;
  return std::make_unique<TextStream>(StdoutSink());
}

std::unique_ptr<FileSink> StdoutSink() { return std::make_unique<StandardOutputSink>(); }

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += " " WAKEGEN_VERSION
          "\n"
          "Copyright (c) 2026 the wakegen developers\n"
          "MIT License: free to use, copy, change and share, without warranty; see LICENSE.\n";
  return text;
}

int PrintAndFinish(std::string_view program, std::string_view text) {
  errno = 0;
  const bool printed = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (printed && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return 0;
  }
  const int reason = errno != 0 ? errno : EIO;
  try {
    FailStandardOutput(reason);
  } catch (const RunError& error) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 error.what());
  }
  return 1;
}

void FailStandardOutput(int error) {
  throw RunError(ErrorKind::FileError,
                 "cannot write standard output: " + std::generic_category().message(error));
}

}  // namespace wakegen
