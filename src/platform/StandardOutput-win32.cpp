#include <windows.h>

#include <algorithm>
#include <string>

#include "output/RunError.h"
#include "platform/StdoutFileSystem.h"
#include "platform/WindowsText.h"

namespace wakegen {

namespace {

HANDLE StandardOutput() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    FailStandardOutput(WindowsErrorText(ERROR_INVALID_HANDLE));
  }
  return output;
}

class StandardOutputSink : public FileSink {
 public:
  void Append(std::string_view bytes) override {
    const HANDLE output = StandardOutput();
    while (!bytes.empty()) {
      const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
      DWORD written = 0;
      if (::WriteFile(output, bytes.data(), size, &written, nullptr) == 0) {
        FailStandardOutput(WindowsErrorText(::GetLastError()));
      }
      if (written == 0) {
        FailStandardOutput(WindowsErrorText(ERROR_HANDLE_DISK_FULL));
      }
      bytes.remove_prefix(written);
    }
  }

  // Every byte has gone out when Append returns; a pipe or console has nothing to commit.
  void Commit() override {}

  // Only a file on a disk behind standard output has a known room; pipes and consoles have none.
  void EnsureRoom(std::uint64_t bytes) override {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE ||
        ::GetFileType(output) != FILE_TYPE_DISK) {
      return;
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD size = ::GetFinalPathNameByHandleW(output, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size >= path.size()) {
      path.resize(size);
      size = ::GetFinalPathNameByHandleW(output, path.data(), static_cast<DWORD>(path.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (size == 0 || size >= path.size()) {
      return;
    }
    path.resize(path.find_last_of(L'\\', size) + 1);
    ULARGE_INTEGER free{};
    if (::GetDiskFreeSpaceExW(path.c_str(), &free, nullptr, nullptr) != 0 &&
        bytes > free.QuadPart) {
      FailNoRoom("-", static_cast<double>(bytes), static_cast<double>(free.QuadPart));
    }
  }
};

}  // namespace

std::unique_ptr<FileSink> StdoutSink() { return std::make_unique<StandardOutputSink>(); }

}  // namespace wakegen
