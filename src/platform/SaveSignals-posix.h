#pragma once

#include <signal.h>

#include "platform/SaveSignals.h"

namespace wakegen {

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
