#pragma once

#include <signal.h>

#include <string_view>

namespace wakegen {

// The command line: SIGINT and SIGTERM during a save remove its temporary file, say on standard
// error "PROGRAM: interrupted: "PATH" was left as it was", then end the program with the
// signal's usual status (130, 143). Once the new document has taken the target's name it is too
// late: the signal no longer ends the program, the run finishes, and TakePendingSignal tells
// which signal came. Outside a save they end the program as usual.
void EndOnSignalsAfterCleanup(std::string_view program);

// The window: SIGINT and SIGTERM during a save cancel the run instead (the save ends as a
// cancelled prompt does, at its next block or just before the rename, leaving the old file and
// no temporary file); after the rename the document stays written. TakePendingSignal then tells
// which signal came. Outside a save they end the program as usual.
void CancelSavesOnSignals(std::string_view program);

// The signal that came during a save, or 0; a second call returns 0 until another one comes.
// In the window, signals end the program as usual again from this call until the next save.
int TakePendingSignal();

// Says on standard error what the signal did to the last save's target: with `written`,
// "PROGRAM: interrupted after "PATH" was written; the document is complete", otherwise that
// the target was left as it was.
void ReportSignal(bool written);

// Ends the program with the usual status of `signal`, as if it had not been caught.
void EndWithSignal(int signal);

// For the save itself. A save of `path` (as the messages name it) in progress, so that a signal
// cancels it instead of ending the program (window) or removes its temporary file first
// (command line).
void BeginSave(std::string_view path);
void EndSave();
// Cancels the save in progress as a signal does in the window (a Cancel button): it ends at its
// next block or just before the rename; after the rename the document stays written.
void CancelSave();
// Whether a signal or CancelSave has cancelled the save in progress.
bool SaveCancelled();
// The named temporary file a signal must remove: `name` (short, at most 63 bytes) in the
// folder opened as `folder`; ForgetTemporaryFile once it is renamed or removed. Callers hold
// SignalsBlocked around making or removing the file and recording it here.
void RememberTemporaryFile(int folder, const char* name);
void ForgetTemporaryFile();
// The new document has just taken the target's name (SignalsBlocked held around the rename and
// this call): a signal from now on no longer ends or cancels the save.
void DocumentWritten();

// Blocks SIGINT and SIGTERM in this thread for its lifetime, and has a signal taken meanwhile
// by another thread raised again when it ends, so that a file and its record change together
// whichever thread the signal comes to.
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
