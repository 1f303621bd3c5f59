/* Simulates what a test cannot make happen on demand: a failing disk flush, a file system
   without unnamed temporary files, a slow disk, a write that takes nothing, a nearly full
   disk, and a signal at a chosen step of a save; and counts the bytes written to files.
   Preloaded into wakegen-cli; each case is switched on by an environment variable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* A thread that does nothing but take signals: the one a signal goes to while the thread that
   makes a save's files holds them blocked. */
static void* TakeSignals(void* unused) {
  (void)unused;
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGINT);
  sigaddset(&wanted, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &wanted, NULL);
  for (;;) {
    pause();
  }
  return NULL;
}

/* WAKEGEN_SHIM_SIGNAL=SIGNAL@STEP: the process is sent SIGNAL (INT or TERM) once, when the save
   reaches STEP: "file-sync" (the new file's flush), "folder-sync" (the folder's flush, after
   the rename), "create" (the named temporary file has just been made), "link" (the unnamed
   file has just been given a name), or a number: once a write has brought the bytes written
   to files (see CountWritten) to at least that many. At "create" and "link" the calling thread
   holds the signals blocked, so the signal goes to another thread, which is then given time to
   take it before the save goes on. */
static int signalSent;

static int SignalWanted(void) {
  const char* wanted = getenv("WAKEGEN_SHIM_SIGNAL");
  return wanted != NULL && strncmp(wanted, "INT@", 4) == 0 ? SIGINT : SIGTERM;
}

/* The step WAKEGEN_SHIM_SIGNAL names, or NULL. */
static const char* SignalStep(void) {
  const char* wanted = getenv("WAKEGEN_SHIM_SIGNAL");
  const char* at = wanted != NULL ? strchr(wanted, '@') : NULL;
  return at != NULL ? at + 1 : NULL;
}

static void SignalAt(const char* step) {
  const char* wanted = SignalStep();
  if (signalSent || wanted == NULL || strcmp(wanted, step) != 0) {
    return;
  }
  signalSent = 1;
  const int signal = SignalWanted();
  const int elsewhere = strcmp(step, "create") == 0 || strcmp(step, "link") == 0;
  pthread_t other;
  if (elsewhere && pthread_create(&other, NULL, TakeSignals, NULL) != 0) {
    abort();
  }
  kill(getpid(), signal);
  if (elsewhere) {
    struct timespec pause = {0, 300000000L};
    nanosleep(&pause, NULL);
  }
}

/* WAKEGEN_SHIM_SYNC=EIO: every flush fails as a failing disk's does. */
static int Sync(const char* name, int fd) {
  if (getenv("WAKEGEN_SHIM_SYNC") != NULL) {
    errno = EIO;
    return -1;
  }
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, name);
  return real(fd);
}

int fdatasync(int fd) {
  SignalAt("file-sync");
  return Sync("fdatasync", fd);
}

int fsync(int fd) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    SignalAt("folder-sync");
  }
  return Sync("fsync", fd);
}

/* WAKEGEN_SHIM_FREE_KB=N: every file system has N KB free. */
int fstatvfs(int fd, struct statvfs* disk) {
  static int (*real)(int, struct statvfs*);
  if (real == NULL) {
    real = (int (*)(int, struct statvfs*))dlsym(RTLD_NEXT, "fstatvfs");
  }
  const int result = real(fd, disk);
  const char* free = getenv("WAKEGEN_SHIM_FREE_KB");
  if (result == 0 && free != NULL) {
    disk->f_frsize = 1024;
    disk->f_bavail = (fsblkcnt_t)atol(free);
  }
  return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static int (*real)(int, const char*, int, const char*, int);
  if (real == NULL) {
    real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  }
  const int result = real(fromFolder, from, toFolder, to, flags);
  if (result == 0) {
    SignalAt("link");
  }
  return result;
}

/* WAKEGEN_SHIM_NO_TMPFILE=1: the file system has no unnamed files (FUSE, some network ones). */
int openat(int folder, const char* path, int flags, ...) {
  static int (*real)(int, const char*, int, ...);
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && getenv("WAKEGEN_SHIM_NO_TMPFILE") != NULL) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (real == NULL) {
    real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  }
  const int fd = real(folder, path, flags, mode);
  if (fd >= 0 && (flags & O_EXCL) != 0) {
    SignalAt("create");
  }
  return fd;
}

/* WAKEGEN_SHIM_WRITTEN=FILE: FILE holds the bytes written so far to anything but the standard
   streams, rewritten after each write, so that it is right however the program ends. Not
   there: nothing was written. */
static int (*realOpen)(int, const char*, int, ...);
static int counter = -1;
static unsigned long long total; /* the bytes written to files so far */

static void CountWritten(int fd, ssize_t done) {
  const char* path = getenv("WAKEGEN_SHIM_WRITTEN");
  if (fd <= 2 || fd == counter || done <= 0) {
    return;
  }
  total += (unsigned long long)done;
  if (path == NULL) {
    return;
  }
  if (counter < 0) {
    if (realOpen == NULL) {
      realOpen = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    }
    counter = realOpen(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (counter < 0) {
      return;
    }
  }
  char text[32];
  const int length = snprintf(text, sizeof text, "%20llu\n", total);
  if (pwrite(counter, text, (size_t)length, 0) != length) {
    abort(); /* a count that cannot be kept would let a check pass on nothing */
  }
}

/* The signal of a number step, once a write to `fd` has brought the bytes written to that many.
   WAKEGEN_SHIM_WRITING=FILE: FILE then names the file being written, as /proc/self/fd does (an
   unnamed temporary file's name ends in " (deleted)"). */
static void SignalAtBytes(int fd) {
  const char* wanted = SignalStep();
  if (signalSent || wanted == NULL || *wanted < '0' || *wanted > '9' ||
      total < strtoull(wanted, NULL, 10)) {
    return;
  }
  signalSent = 1;
  const char* writing = getenv("WAKEGEN_SHIM_WRITING");
  if (writing != NULL) {
    char link[64];
    char name[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, name, sizeof name - 1);
    /* Past the shim's own openat and write, so that the record is not counted as written. */
    if (realOpen == NULL) {
      realOpen = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    }
    ssize_t (*realWrite)(int, const void*, size_t) =
        (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const int record = realOpen(AT_FDCWD, writing, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (record < 0 || length < 0 || realWrite(record, name, (size_t)length) != length) {
      abort();
    }
    close(record);
  }
  kill(getpid(), SignalWanted());
}

/* WAKEGEN_SHIM_SLOW=MS: every large write takes MS milliseconds more, so that a test can
   signal a run in the middle of its document. WAKEGEN_SHIM_WRITE_ZERO=1: every write but to
   standard error takes no byte and reports no error. */
ssize_t write(int fd, const void* bytes, size_t size) {
  static ssize_t (*real)(int, const void*, size_t);
  const char* slow = getenv("WAKEGEN_SHIM_SLOW");
  if (slow != NULL && size >= 65536) {
    const long ms = atol(slow);
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
  }
  if (real == NULL) {
    real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  }
  if (fd != STDERR_FILENO && size > 0 && getenv("WAKEGEN_SHIM_WRITE_ZERO") != NULL) {
    return 0;
  }
  const ssize_t done = real(fd, bytes, size);
  CountWritten(fd, done);
  SignalAtBytes(fd);
  return done;
}
