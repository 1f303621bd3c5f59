#include "platform/SaveSignals-posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace wakegen {

namespace {

enum class Mode { End, Cancel };

// Shared with the signal handler, which may only read them and call async-signal-safe
// functions: lock-free atomics and a fixed buffer written before `nameSet` is raised.
std::atomic<Mode> mode{Mode::End};
std::atomic<bool> saving{false};
std::atomic<int> pending{0};
std::atomic<int> nameFolder{-1};
std::atomic<bool> nameSet{false};
char name[64];

void OnSignal(int signal) {
  const int savedErrno = errno;
  if (mode.load() == Mode::Cancel && saving.load()) {
    // The save sees the signal at its next block and ends as a cancel.
    pending.store(signal);
    errno = savedErrno;
    return;
  }
  if (nameSet.exchange(false)) {
    ::unlinkat(nameFolder.load(), name, 0);
  }
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  ::sigemptyset(&usual.sa_mask);
  ::sigaction(signal, &usual, nullptr);
  // Delivered as soon as the handler returns, with the default action.
  ::raise(signal);
  errno = savedErrno;
}

void Install(Mode wanted) {
  static_assert(std::atomic<Mode>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                std::atomic<bool>::is_always_lock_free);
  mode.store(wanted);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  ::sigemptyset(&action.sa_mask);
  ::sigaddset(&action.sa_mask, SIGINT);
  ::sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal the program was started ignoring (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      ::sigaction(signal, &action, nullptr);
    }
  }
}

}  // namespace

void EndOnSignalsAfterCleanup() { Install(Mode::End); }

void CancelSavesOnSignals() { Install(Mode::Cancel); }

int TakePendingSignal() { return pending.exchange(0); }

void EndWithSignal(int signal) {
  mode.store(Mode::End);
  OnSignal(signal);
}

void BeginSave() { saving.store(true); }

void EndSave() { saving.store(false); }

bool SaveCancelled() { return mode.load() == Mode::Cancel && pending.load() != 0; }

void RememberTemporaryFile(int folder, const char* fileName) {
  nameSet.store(false);
  std::strncpy(name, fileName, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  nameFolder.store(folder);
  nameSet.store(true);
}

void ForgetTemporaryFile() { nameSet.store(false); }

SignalsBlocked::SignalsBlocked() {
  sigset_t blocked;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGINT);
  ::sigaddset(&blocked, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
}

SignalsBlocked::~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace wakegen
