#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "output/RunError.h"
#include "platform/StdoutFileSystem.h"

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
        FailStandardOutput(std::generic_category().message(written < 0 ? errno : EIO));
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

std::unique_ptr<FileSink> StdoutSink() { return std::make_unique<StandardOutputSink>(); }

}  // namespace wakegen
