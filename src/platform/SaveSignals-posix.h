#pragma once

#include <signal.h>

#include "platform/SaveSignals.h"

namespace wakegen {

// The named temporary file a signal must remove: `name` (short, at most 63 bytes) in the
// folder opened as `folder`; ForgetTemporaryFile once it is renamed or removed. Callers hold
// SignalsBlocked around making or removing the file and recording it here.
void RememberTemporaryFile(int folder, const char* name);
void ForgetTemporaryFile();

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
