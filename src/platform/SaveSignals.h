#pragma once

#include <signal.h>

namespace wakegen {

// The command line: SIGINT and SIGTERM during a save remove its temporary file, then end the
// program with the signal's usual status (130, 143). Outside a save they end it as usual.
void EndOnSignalsAfterCleanup();

// The window: SIGINT and SIGTERM during a save cancel the run instead (the save ends as a
// cancelled prompt does, at its next block, leaving the old file and no temporary file);
// TakePendingSignal then tells which signal came. Outside a save they end the program as usual.
void CancelSavesOnSignals();

// The signal that cancelled a save, or 0; a second call returns 0 until another signal comes.
int TakePendingSignal();

// Ends the program with the usual status of `signal`, as if it had not been caught.
void EndWithSignal(int signal);

// For the save itself. A save in progress, so that a signal cancels it instead of ending the
// program (window) or removes its temporary file first (command line).
void BeginSave();
void EndSave();
// Whether a signal has cancelled the save in progress.
bool SaveCancelled();
// The named temporary file a signal must remove: `name` (short, at most 63 bytes) in the
// folder opened as `folder`; ForgetTemporaryFile once it is renamed or removed. Callers hold
// the signals blocked (SignalsBlocked) around creating the file and naming it here.
void RememberTemporaryFile(int folder, const char* name);
void ForgetTemporaryFile();

// Blocks SIGINT and SIGTERM for its lifetime, so that a file and its record appear together.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;  // the thread's previous signal mask
};

}  // namespace wakegen
