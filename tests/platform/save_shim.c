/* Simulates what a test cannot make happen on demand: a failing disk flush, a file system
   without unnamed temporary files, and a slow disk; and counts the bytes written to files.
   Preloaded into wakegen-cli; each case is switched on by an environment variable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* WAKEGEN_SHIM_SYNC=EIO: every flush fails as a failing disk's does. */
static int Sync(const char* name, int fd) {
  if (getenv("WAKEGEN_SHIM_SYNC") != NULL) {
    errno = EIO;
    return -1;
  }
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, name);
  return real(fd);
}

int fdatasync(int fd) { return Sync("fdatasync", fd); }

int fsync(int fd) { return Sync("fsync", fd); }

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
  return real(folder, path, flags, mode);
}

/* WAKEGEN_SHIM_WRITTEN=FILE: FILE holds the bytes written so far to anything but the standard
   streams, rewritten after each write, so that it is right however the program ends. Not
   there: nothing was written. */
static void CountWritten(int fd, ssize_t done) {
  static int (*realOpen)(int, const char*, int, ...);
  static int counter = -1;
  static unsigned long long total;
  const char* path = getenv("WAKEGEN_SHIM_WRITTEN");
  if (path == NULL || fd <= 2 || fd == counter || done <= 0) {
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
  total += (unsigned long long)done;
  char text[32];
  const int length = snprintf(text, sizeof text, "%20llu\n", total);
  if (pwrite(counter, text, (size_t)length, 0) != length) {
    abort(); /* a count that cannot be kept would let a check pass on nothing */
  }
}

/* WAKEGEN_SHIM_SLOW=MS: every large write takes MS milliseconds more, so that a test can
   signal a run in the middle of its document. */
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
  const ssize_t done = real(fd, bytes, size);
  CountWritten(fd, done);
  return done;
}
