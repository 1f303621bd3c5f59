#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace wakegen::saves {

// The state of the saves and the interrupts that both systems' handlers share. The flags are
// lock-free atomics, so that a POSIX signal handler may read them.
enum class Mode { End, Cancel };
extern std::atomic<Mode> mode;
extern std::atomic<bool> saving;
extern std::atomic<bool> written;    // the document of the save has taken the target's name
extern std::atomic<bool> cancelled;  // CancelSave
extern std::atomic<int> pending;     // the signal that came during the save, or 0
extern std::string programName;      // outside a handler only

// Sets up the system's handler of interrupts; called once the mode and the program's name are
// set.
void InstallHandler();

}  // namespace wakegen::saves
