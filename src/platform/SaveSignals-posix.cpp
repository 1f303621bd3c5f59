#include "platform/SaveSignals-posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "output/RunError.h"
#include "platform/SaveSignalsState.h"

namespace wakegen {

using namespace saves;

namespace {

// Shared with the signal handler, which may only read them and call async-signal-safe
// functions: lock-free atomics, and fixed buffers written before the flags that let the
// handler read them are raised.
std::atomic<int> changing{0};  // threads changing the save's files, signals blocked
std::atomic<int> deferred{0};  // a signal taken meanwhile, raised again once they are done
std::atomic<int> nameFolder{-1};
std::atomic<bool> nameSet{false};
char name[64];
char interrupted[16384];  // "PROGRAM: interrupted: "PATH" was left as it was\n"
std::size_t interruptedLength = 0;

// Outside the handler only.
std::string savedPath;  // the last save's target, quoted

void Print(const std::string& text) {
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t done = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (done <= 0 && errno != EINTR) {
      return;
    }
    rest.remove_prefix(done > 0 ? static_cast<std::size_t>(done) : 0);
  }
}

// Ends the program as the signal's default action does.
void EndNow(int signal) {
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  ::sigemptyset(&usual.sa_mask);
  ::sigaction(signal, &usual, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  // Unblocked (it is blocked while its handler runs), so that it is delivered at once.
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

void OnSignal(int signal) {
  const int savedErrno = errno;
  // Another thread is making, naming or removing a file: the signal is raised again once the
  // file and its record agree. Whichever side takes it back from `deferred` handles it.
  if (changing.load() != 0) {
    deferred.store(signal);
    if (changing.load() != 0 || deferred.exchange(0) == 0) {
      errno = savedErrno;
      return;
    }
  }
  if (written.load() || (mode.load() == Mode::Cancel && saving.load())) {
    // Too late to stop (the document is in place), or the save sees the signal at its next
    // block and ends as a cancel.
    pending.store(signal);
    errno = savedErrno;
    return;
  }
  if (nameSet.exchange(false)) {
    ::unlinkat(nameFolder.load(), name, 0);
  }
  if (saving.load()) {
    (void)::write(STDERR_FILENO, interrupted, interruptedLength);
  }
  EndNow(signal);
  errno = savedErrno;
}

}  // namespace

void saves::InstallHandler() {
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

void ReportSignal(bool wasWritten) {
  Print(InterruptedMessage(programName, savedPath, wasWritten));
}

void EndWithSignal(int signal) {
  mode.store(Mode::End);
  written.store(false);
  saving.store(false);
  OnSignal(signal);
}

void BeginSave(std::string_view path) {
  written.store(false);
  cancelled.store(false);
  savedPath = Quoted(path, kWholePath);
  const std::string message = InterruptedMessage(programName, savedPath, false);
  interruptedLength = std::min(message.size(), sizeof interrupted);
  std::memcpy(interrupted, message.data(), interruptedLength);
  saving.store(true);
}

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
  changing.fetch_add(1);
}

SignalsBlocked::~SignalsBlocked() {
  const int signal = changing.fetch_sub(1) == 1 ? deferred.exchange(0) : 0;
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  if (signal != 0) {
    ::raise(signal);
  }
}

}  // namespace wakegen
