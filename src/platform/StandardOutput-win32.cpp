#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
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

// The bytes free to this user on the volume of an open file. Asked of the handle itself
// (NtQueryVolumeInformationFile, FileFsFullSizeInformation): a standard handle need not tell
// its path.
std::optional<std::uint64_t> FreeBytesBehind(HANDLE file) {
  struct FullSize {
    LARGE_INTEGER TotalUnits, CallerAvailableUnits, ActualAvailableUnits;
    ULONG SectorsPerUnit, BytesPerSector;
  };
  struct IoStatus {
    void* Status;
    ULONG_PTR Information;
  };
  using Query = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  constexpr int kFullSizeInformation = 7;  // FileFsFullSizeInformation
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const FARPROC found =
      ntdll != nullptr ? ::GetProcAddress(ntdll, "NtQueryVolumeInformationFile") : nullptr;
  if (found == nullptr) {
    return std::nullopt;
  }
  Query query = nullptr;
  static_assert(sizeof query == sizeof found);
  std::memcpy(&query, &found, sizeof query);
  IoStatus status{};
  FullSize size{};
  if (query(file, &status, &size, sizeof size, kFullSizeInformation) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.CallerAvailableUnits.QuadPart) * size.SectorsPerUnit *
         size.BytesPerSector;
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
      // A write that takes nothing and reports no error would be tried forever.
      if (written == 0) {
        FailStandardOutput(WindowsErrorText(ERROR_WRITE_FAULT));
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
    const std::optional<std::uint64_t> free = FreeBytesBehind(output);
    if (free.has_value() && bytes > *free) {
      FailNoRoomIn("standard output", static_cast<double>(bytes), static_cast<double>(*free));
    }
  }
};

}  // namespace

std::unique_ptr<FileSink> StdoutSink() { return std::make_unique<StandardOutputSink>(); }

}  // namespace wakegen
