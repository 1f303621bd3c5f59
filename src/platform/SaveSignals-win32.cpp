#include "platform/SaveSignals-win32.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "output/RunError.h"
#include "platform/SaveSignalsState.h"

namespace wakegen {

using namespace saves;

namespace {

std::mutex fileLock;
std::wstring temporaryPath;  // guarded by fileLock; empty when no file must be removed
std::string savedPath;       // the last save's target, quoted; guarded by fileLock
std::string interrupted;     // "PROGRAM: interrupted: "PATH" was left as it was\n"; fileLock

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

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Removes the temporary file, says the target was left as it was when a save was under way, and
// ends the program at once: no other thread runs on, and nothing of the program's own runs at
// exit that could wait for a lock. The caller holds fileLock.
[[noreturn]] void RemoveFileAndEnd() {
  if (!temporaryPath.empty()) {
    ::DeleteFileW(temporaryPath.c_str());
  }
  if (saving.load()) {
    Print(interrupted);
  }
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  ::ExitProcess(kInterruptedStatus);
}

// The handler runs on a thread Windows starts for it, so it may take locks and write.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (mode.load() == Mode::Cancel && saving.load()) {
    // The save sees the interrupt at its next block, or just before the rename, and ends as a
    // cancel; after the rename it stays written.
    pending.store(SignalOf(event));
    return TRUE;
  }
  // The save holds the lock while it puts the document in place, so this sees the file either
  // still beside the target or already the target.
  const std::lock_guard<std::mutex> held(fileLock);
  if (written.load()) {
    pending.store(SignalOf(event));  // too late to stop: the run finishes and says so
    return TRUE;
  }
  RemoveFileAndEnd();
}

}  // namespace

void saves::InstallHandler() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void ReportSignal(bool wasWritten) {
  std::string text;
  {
    const std::lock_guard<std::mutex> held(fileLock);
    text = InterruptedMessage(programName, savedPath, wasWritten);
  }
  Print(text);
}

void EndWithSignal(int signal) {
  (void)signal;  // every interrupt ends a Windows program with the same status
  mode.store(Mode::End);
  written.store(false);
  saving.store(false);
  const std::lock_guard<std::mutex> held(fileLock);
  RemoveFileAndEnd();
}

void BeginSave(std::string_view path) {
  {
    const std::lock_guard<std::mutex> held(fileLock);
    savedPath = Quoted(path, kWholePath);
    interrupted = InterruptedMessage(programName, savedPath, false);
  }
  written.store(false);
  cancelled.store(false);
  saving.store(true);
}

std::unique_lock<std::mutex> LockTemporaryFile() { return std::unique_lock<std::mutex>(fileLock); }

void RememberTemporaryFile(const std::wstring& path) { temporaryPath = path; }

void ForgetTemporaryFile() { temporaryPath.clear(); }

}  // namespace wakegen
