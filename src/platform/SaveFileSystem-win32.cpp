#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "output/RunError.h"
#include "platform/SaveFileSystem.h"
#include "platform/SaveSignals-win32.h"
#include "platform/WindowsText.h"

namespace wakegen {

namespace {

[[noreturn]] void FailSystem(const std::string& path, DWORD error) {
  FailPath(path, WindowsErrorText(error));
}

// The attributes a replaced file passes on to its replacement.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The names Windows keeps for its devices, in any case and with any extension: "nul.an8" is
// the device NUL, not a file. Windows takes the superscript digits of its 8-bit code pages
// (COM¹, LPT³, written here in UTF-8) for the digits themselves, so those are devices too.
std::string_view DeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 32> kDevices = {
      "CON",         "PRN",         "AUX",         "NUL",    "COM1", "COM2", "COM3",
      "COM4",        "COM5",        "COM6",        "COM7",   "COM8", "COM9", "COM0",
      "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT1",   "LPT2", "LPT3", "LPT4",
      "LPT5",        "LPT6",        "LPT7",        "LPT8",   "LPT9", "LPT0", "LPT\xC2\xB9",
      "LPT\xC2\xB2", "LPT\xC2\xB3", "CONIN$",      "CONOUT$"};
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') {
    stem.remove_suffix(1);
  }
  for (const std::string_view device : kDevices) {
    if (std::equal(stem.begin(), stem.end(), device.begin(), device.end(), [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
        })) {
      return device;
    }
  }
  return {};
}

// Refuses, with a message of its own, a path Windows would not take as the name of a file: a
// character Windows forbids in names, a device name, a name that ends in a dot or a space
// (which Windows would drop, writing another file), or a path that names a folder.
void CheckName(const std::string& path) {
  std::string_view rest = path;
  if (rest.starts_with("\\\\.\\") || rest.starts_with("//./")) {
    FailPath(path, "it names a device, not a file");
  }
  if (rest.starts_with("\\\\?\\")) {
    rest.remove_prefix(4);  // the long-path form, already written as Windows wants it
  }
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);  // a drive
  }
  for (const char c : rest) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      FailPath(path,
               "Windows does not allow " + Quoted(std::string_view(&c, 1)) + " in a file name");
    }
  }
  const auto last = std::find_if(rest.rbegin(), rest.rend(), IsSeparator);
  const std::string_view name = rest.substr(static_cast<std::size_t>(rest.rend() - last));
  if (name.empty() || name == "." || name == "..") {
    FailPath(path, "it is a folder");
  }
  if (const std::string_view device = DeviceName(name); !device.empty()) {
    FailPath(path, std::string(device) + " is the name of a device on Windows, not of a file");
  }
  if (name.back() == '.' || name.back() == ' ') {
    FailPath(path, "Windows does not allow a file name that ends in a dot or a space");
  }
}

// The path as Windows' long form (\\?\C:\... or \\?\UNC\server\...), absolute and with
// backslashes, so that no length limit applies to it.
std::wstring LongPath(const std::string& path) {
  const std::wstring given = WideText(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) {
      FailSystem(path, ::GetLastError());
    }
    if (size < full.size()) {
      full.resize(size);
      break;
    }
    full.resize(size);
  }
  if (full.starts_with(L"\\\\?\\")) {
    return full;
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// An open file or folder, closed with its owner.
struct Handle {
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit Handle(HANDLE file) : File(file) {}
  ~Handle() {
    if (File != INVALID_HANDLE_VALUE) {
      ::CloseHandle(File);
    }
  }
  HANDLE File;
};

// The path of the file an open handle reads, in the long form: where the name given leads
// through links, whether the system shows them as reparse points or not (wine shows a Unix
// link as the file it names); empty where the system cannot say.
std::wstring FinalPath(HANDLE file) {
  std::wstring target(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD size =
        ::GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) {
      return {};
    }
    if (size < target.size()) {
      target.resize(size);
      return target.starts_with(L"\\\\?\\") ? target : std::wstring();
    }
    target.resize(size);
  }
  return {};
}

// Whether a name that opens no file is still taken in its folder: by a link that leads nowhere
// (listed by Windows, and by wine as an entry that cannot be read), so that writing the name
// would replace the link instead of making the file it names.
bool NameTaken(const std::string& path, const std::wstring& name) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(name.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    ::FindClose(search);
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) {
    return false;
  }
  if (error == ERROR_NO_MORE_FILES) {
    return true;
  }
  FailSystem(path, error);
}

// A temporary name short enough for any folder.
std::wstring TemporaryName(unsigned attempt) {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  const auto mix = static_cast<unsigned long long>(now.QuadPart) ^
                   (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^
                   (attempt * 2654435761ULL);
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof text[0], L".wakegen-%06llx", mix & 0xFFFFFFULL);
  return text;
}

// The new file while it is not yet the target: closed, then removed unless put in place.
struct TemporaryFile {
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    Close();
    if (!Path.empty()) {
      const auto held = LockTemporaryFile();
      ::DeleteFileW(Path.c_str());
      ForgetTemporaryFile();
    }
  }
  void Close() {
    if (File != INVALID_HANDLE_VALUE) {
      ::CloseHandle(File);
      File = INVALID_HANDLE_VALUE;
    }
  }
  HANDLE File = INVALID_HANDLE_VALUE;
  std::wstring Path;  // empty once the file is the target
};

// Writes into a new file in the target's folder, flushes it, and puts it in place of the target
// (ReplaceFileW, which keeps the old file's attributes) or as the new target (MoveFileExW) when
// the document is complete. The new file has a short hidden-by-name temporary name that is
// removed on failure, cancel and Ctrl+C.
class SaveFileSink : public FileSink {
 public:
  explicit SaveFileSink(const std::string& path) : path_(path), saving_(path) {
    CheckName(path);
    target_ = LongPath(path);
    FindTarget();
    folder_ = target_.substr(0, target_.rfind(L'\\') + 1);
    CreateFile();
  }

  // Called by one thread at a time, in order; it need not be the thread that made the sink.
  void Append(std::string_view bytes) override {
    if (SaveCancelled()) {
      throw RunCancelled{};
    }
    while (!bytes.empty()) {
      const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
      DWORD written = 0;
      if (::WriteFile(temporary_.File, bytes.data(), size, &written, nullptr) == 0) {
        FailSystem(path_, ::GetLastError());
      }
      // A write that takes nothing and reports no error would be tried forever.
      if (written == 0) {
        FailSystem(path_, ERROR_WRITE_FAULT);
      }
      bytes.remove_prefix(written);
    }
  }

  void Commit() override {
    if (SaveCancelled()) {
      throw RunCancelled{};
    }
    // The data must be on the disk before the new file takes the target's name.
    if (::FlushFileBuffers(temporary_.File) == 0) {
      FailSystem(path_, ::GetLastError());
    }
    const auto held = LockTemporaryFile();
    // An interrupt or a Cancel during the flush still cancels the save.
    if (SaveCancelled()) {
      throw RunCancelled{};
    }
    temporary_.Close();
    DWORD error = ERROR_SUCCESS;
    if (exists_) {
      // Made read-only or a folder while the document was written: still refused.
      const DWORD attributes = ::GetFileAttributesW(target_.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        RefuseWhatCannotBeReplaced(attributes);
        // The new file takes the old one's marks (hidden, system, archive...); ReplaceFileW
        // carries them over on Windows, not every system that runs Windows programs does.
        if ((attributes & kKeptAttributes) != 0) {
          ::SetFileAttributesW(temporary_.Path.c_str(), attributes & kKeptAttributes);
        }
      }
      error = ReplaceableTarget();
      if (error == ERROR_SUCCESS &&
          ::ReplaceFileW(target_.c_str(), temporary_.Path.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr) == 0) {
        error = ::GetLastError();
      }
    }
    // A target removed meanwhile is made anew.
    if (!exists_ || error == ERROR_FILE_NOT_FOUND) {
      error = ::MoveFileExW(temporary_.Path.c_str(), target_.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0
                  ? ::GetLastError()
                  : ERROR_SUCCESS;
    }
    if (error != ERROR_SUCCESS) {
      FailSystem(path_, error);
    }
    temporary_.Path.clear();
    ForgetTemporaryFile();
    DocumentWritten();
  }

  void EnsureRoom(std::uint64_t bytes) override {
    ULARGE_INTEGER free{};
    if (::GetDiskFreeSpaceExW(folder_.c_str(), &free, nullptr, nullptr) != 0 &&
        bytes > free.QuadPart) {
      FailNoRoom(path_, static_cast<double>(bytes), static_cast<double>(free.QuadPart));
    }
  }

 private:
  // A read-only file is refused by the program itself: an administrator's replace would go
  // through it.
  void RefuseWhatCannotBeReplaced(DWORD attributes) const {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      FailPath(path_, "it is a folder");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      FailPath(path_, "it is read-only");
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      FailPath(path_, "it is not a regular file");
    }
  }

  // The file to write: an existing one by the path its handle reads, so that a link's file is
  // replaced and the link kept; a new one by its name, unless a link that leads nowhere holds
  // that name. Where the system cannot say which file an existing name opens, refused: writing
  // by the name could replace a link and leave its file, or write another file.
  void FindTarget() {
    const Handle file(::CreateFileW(target_.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.File == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) {
        FailSystem(path_, error);
      }
      if (NameTaken(path_, target_)) {
        FailPath(path_, "it is a link to a file that does not exist");
      }
      return;
    }
    exists_ = true;
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file.File, &information) != 0) {
      RefuseWhatCannotBeReplaced(information.dwFileAttributes);
    }
    if (::GetFileType(file.File) != FILE_TYPE_DISK) {
      FailPath(path_, "it is not a regular file");
    }
    target_ = FinalPath(file.File);
    if (target_.empty()) {
      FailPath(path_, "Windows does not say which file it names");
    }
  }

  // Whether the target may be replaced now: ERROR_SUCCESS, or why not (another program holds
  // it open without sharing it, the user may not remove it). Asked before ReplaceFileW, which
  // on some systems leaves a backup file of its own beside the target when it fails.
  DWORD ReplaceableTarget() const {
    const HANDLE target = ::CreateFileW(target_.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
      return ::GetLastError();
    }
    ::CloseHandle(target);
    return ERROR_SUCCESS;
  }

  void CreateFile() {
    for (unsigned attempt = 0;; ++attempt) {
      const std::wstring candidate = folder_ + TemporaryName(attempt);
      const auto held = LockTemporaryFile();
      // Shared for deleting, so that Ctrl+C can remove the file while it is still open.
      temporary_.File = ::CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (temporary_.File != INVALID_HANDLE_VALUE) {
        temporary_.Path = candidate;
        RememberTemporaryFile(candidate);
        return;
      }
      const DWORD error = ::GetLastError();
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
        FailSystem(path_, error);
      }
    }
  }

  std::string path_;     // as the user gave it, for the messages
  std::wstring target_;  // the file to write, in the long form, links followed
  std::wstring folder_;  // its folder, ending in a backslash
  bool exists_ = false;
  SaveInProgress saving_;
  TemporaryFile temporary_;
};

}  // namespace

std::unique_ptr<FileSink> SaveSink(const std::string& path) {
  return std::make_unique<SaveFileSink>(path);
}

}  // namespace wakegen
