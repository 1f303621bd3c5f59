#pragma once

#include <string>
#include <string_view>

namespace wakegen {

// What an interrupt does to a save: Ctrl+C, and SIGTERM on POSIX systems, Ctrl+Break and the
// console window closing on Windows.

// The command line: an interrupt during a save removes its temporary file, says on standard
// error "PROGRAM: interrupted: "PATH" was left as it was", then ends the program with the
// interrupt's usual status (130 or 143 on POSIX, STATUS_CONTROL_C_EXIT on Windows). Once the
// new document has taken the target's name it is too late: the interrupt no longer ends the
// program, the run finishes, and TakePendingSignal tells which one came. Outside a save it ends
// the program as usual.
void EndOnSignalsAfterCleanup(std::string_view program);

// The window: an interrupt during a save cancels the run instead (the save ends as a cancelled
// prompt does, at its next block or just before the rename, leaving the old file and no
// temporary file); after the rename the document stays written. TakePendingSignal then tells
// which signal came. Outside a save it ends the program as usual.
void CancelSavesOnSignals(std::string_view program);

// The signal that came during a save, or 0; a second call returns 0 until another one comes.
// In the window, signals end the program as usual again from this call until the next save.
int TakePendingSignal();

// Says on standard error what the signal (or, in the window, closing it during the save) did
// to the last save's target: with `written`,
// "PROGRAM: interrupted after "PATH" was written; the document is complete", otherwise that
// the target was left as it was.
void ReportSignal(bool written);

// What an interrupt did to the save of `quotedPath`, as `program` says it on standard error:
// "PROGRAM: interrupted after "PATH" was written; the document is complete" with `written`,
// otherwise "PROGRAM: interrupted: "PATH" was left as it was"; each ends with a line feed.
std::string InterruptedMessage(std::string_view program, std::string_view quotedPath, bool written);

// Ends the program with the usual status of `signal`, as if it had not been caught.
void EndWithSignal(int signal);

// For the save itself. A save of `path` (as the messages name it) in progress, so that an
// interrupt cancels it instead of ending the program (window) or removes its temporary file
// first (command line).
void BeginSave(std::string_view path);
void EndSave();
// Cancels the save in progress as a signal does in the window (a Cancel button): it ends at its
// next block or just before the rename; after the rename the document stays written.
void CancelSave();
// Whether a signal or CancelSave has cancelled the save in progress.
bool SaveCancelled();
// The new document has just taken the target's name (with the temporary file's record held
// still around the rename and this call): an interrupt from now on no longer ends or cancels
// the save.
void DocumentWritten();

// A save of `path` in progress (BeginSave) while it lives.
class SaveInProgress {
 public:
  explicit SaveInProgress(std::string_view path) { BeginSave(path); }
  SaveInProgress(const SaveInProgress&) = delete;
  SaveInProgress& operator=(const SaveInProgress&) = delete;
  ~SaveInProgress() { EndSave(); }
};

}  // namespace wakegen
