// Presses Ctrl+C in the console of a program while it saves, as a user at the keyboard would:
// starts the program in a console of its own, waits until a temporary file of the save appears
// in FOLDER, sends CTRL_C_EVENT to the console (GenerateConsoleCtrlEvent) and prints the
// program's exit status in hex, e.g. "c000013a". Exit status 1 when the program ended before
// its save began or could not be started.
// usage: ConsoleInterrupt.exe FOLDER COMMAND-LINE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The helper lives through the event it sends.
BOOL WINAPI IgnoreEvent(DWORD) { return TRUE; }

bool SaveBegun(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"\\.wakegen-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::FindClose(search);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: ConsoleInterrupt.exe FOLDER COMMAND-LINE\n", stderr);
    return 2;
  }
  // A console of its own, which the program shares: the event reaches every process on it.
  ::FreeConsole();
  ::AllocConsole();
  ::SetConsoleCtrlHandler(IgnoreEvent, TRUE);
  const std::wstring folder = argv[1];
  std::wstring command = argv[2];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
    std::fprintf(stderr, "ConsoleInterrupt: cannot start the program (error %lu)\n",
                 ::GetLastError());
    return 1;
  }
  while (!SaveBegun(folder)) {
    if (::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) {
      std::fputs("ConsoleInterrupt: the program ended before its save began\n", stderr);
      return 1;
    }
  }
  if (::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
    std::fprintf(stderr, "ConsoleInterrupt: cannot send Ctrl+C (error %lu)\n", ::GetLastError());
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  std::printf("%lx\n", status);
  return 0;
}
