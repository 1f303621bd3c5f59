#pragma once

namespace wakegen {

// What an interrupt does to a save: Ctrl+C, and SIGTERM on POSIX systems, Ctrl+Break and the
// console window closing on Windows.

// The command line: an interrupt during a save removes its temporary file, then ends the
// program with the interrupt's usual status (130 or 143 on POSIX, STATUS_CONTROL_C_EXIT on
// Windows). Outside a save it ends the program as usual.
void EndOnSignalsAfterCleanup();

// The window: an interrupt during a save cancels the run instead (the save ends as a cancelled
// prompt does, at its next block, leaving the old file and no temporary file);
// TakePendingSignal then tells which signal came. Outside a save it ends the program as usual.
void CancelSavesOnSignals();

// The signal that cancelled a save (SIGINT, SIGTERM...), or 0; a second call returns 0 until
// another one comes.
int TakePendingSignal();

// Ends the program with the usual status of `signal`, as if it had not been caught.
void EndWithSignal(int signal);

// For the save itself. A save in progress, so that an interrupt cancels it instead of ending
// the program (window) or removes its temporary file first (command line).
void BeginSave();
void EndSave();
// Whether an interrupt has cancelled the save in progress.
bool SaveCancelled();

}  // namespace wakegen
