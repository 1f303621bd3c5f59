#include "platform/SaveSignals-win32.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace wakegen {

namespace {

enum class Mode { End, Cancel };

std::atomic<Mode> mode{Mode::End};
std::atomic<bool> saving{false};
std::atomic<int> pending{0};
std::mutex fileLock;
std::wstring temporaryPath;  // guarded by fileLock; empty when no file must be removed

// The status Windows' own handler ends a program with on Ctrl+C and Ctrl+Break.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:
      return SIGTERM;  // the console closed, the user logged off, the system shuts down
  }
}

// Removes the temporary file and ends the program at once: no other thread runs on, and
// nothing of the program's own runs at exit that could wait for a lock.
[[noreturn]] void RemoveFileAndEnd() {
  const std::lock_guard<std::mutex> held(fileLock);
  if (!temporaryPath.empty()) {
    ::DeleteFileW(temporaryPath.c_str());
  }
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  ::ExitProcess(kInterruptedStatus);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (mode.load() == Mode::Cancel && saving.load()) {
    // The save sees the interrupt at its next block and ends as a cancel.
    pending.store(SignalOf(event));
    return TRUE;
  }
  RemoveFileAndEnd();
}

void Install(Mode wanted) {
  mode.store(wanted);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace

void EndOnSignalsAfterCleanup() { Install(Mode::End); }

void CancelSavesOnSignals() { Install(Mode::Cancel); }

int TakePendingSignal() { return pending.exchange(0); }

void EndWithSignal(int signal) {
  (void)signal;  // every interrupt ends a Windows program with the same status
  RemoveFileAndEnd();
}

void BeginSave() { saving.store(true); }

void EndSave() { saving.store(false); }

bool SaveCancelled() { return mode.load() == Mode::Cancel && pending.load() != 0; }

std::unique_lock<std::mutex> LockTemporaryFile() { return std::unique_lock<std::mutex>(fileLock); }

void RememberTemporaryFile(const std::wstring& path) { temporaryPath = path; }

void ForgetTemporaryFile() { temporaryPath.clear(); }

}  // namespace wakegen
