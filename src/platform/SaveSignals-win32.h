#pragma once

#include <mutex>
#include <string>

#include "platform/SaveSignals.h"

namespace wakegen {

// The console's interrupt comes on a thread of its own. It takes this lock before it removes
// the temporary file, so a save holds it while it creates and records the file, and while it
// puts the file in place or removes it: the file and its record change together.
std::unique_lock<std::mutex> LockTemporaryFile();

// The temporary file an interrupt must remove, by its full path; ForgetTemporaryFile once it
// is put in place or removed. Callers hold LockTemporaryFile.
void RememberTemporaryFile(const std::wstring& path);
void ForgetTemporaryFile();

}  // namespace wakegen
