/*
 * Converts text between UTF-8 and UTF-16 and puts Windows error codes into words. Both conversions
 * call the system twice, first to measure and then to fill a string of that size. WindowsErrorText
 * borrows the C++ library's POSIX wording where a code has a counterpart, and otherwise asks
 * Windows and converts the answer with Utf8Text.
 */
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "platform/WindowsText.h"

namespace wakegen {

std::wstring WideText(std::string_view utf8) {
  // The system call reports a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) {
    return {};
  }
  // With an explicit length the count includes no terminating null, so the string gets exactly the
  // converted characters.
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8Text(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

std::string WindowsErrorText(unsigned long code) {
  int sameAs = 0;  // the POSIX error of the same meaning
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      sameAs = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      sameAs = EACCES;
      break;
    case ERROR_WRITE_PROTECT:
      sameAs = EROFS;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      sameAs = ENOSPC;
      break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      sameAs = EPIPE;
      break;
    case ERROR_INVALID_HANDLE:
      sameAs = EBADF;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      sameAs = EEXIST;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      sameAs = ENAMETOOLONG;
      break;
    case ERROR_WRITE_FAULT:
      sameAs = EIO;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      sameAs = ENOMEM;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "it is open in another program";
    default:
      break;
  }
  if (sameAs != 0) {
    return std::generic_category().message(sameAs);
  }
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in this pointer, hence
  // the cast; LocalFree must release it after the copy. IGNORE_INSERTS leaves placeholders such as
  // %1 as they are, since no arguments are passed.
  wchar_t* text = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // If the lookup fails, the pointer stays null and the size is 0, so the message is empty and the
  // bare code is reported below.
  std::wstring message(text != nullptr ? text : L"", size);
  ::LocalFree(text);
  // Windows ends its messages with a full stop and a line break; the program's have neither.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) {
    return "Windows error " + std::to_string(code);
  }
  return Utf8Text(message) + " (Windows error " + std::to_string(code) + ")";
}

}  // namespace wakegen
