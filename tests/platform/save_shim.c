/* Simulates what a test cannot make happen on demand: a failing disk flush, a file system
   without unnamed temporary files, and a slow disk. Preloaded into wakegen-cli; each case is
   switched on by an environment variable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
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
  return real(fd, bytes, size);
}
