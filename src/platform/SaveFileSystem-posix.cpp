#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "output/RunError.h"
#include "platform/SaveFileSystem.h"
#include "platform/SaveSignals-posix.h"

namespace wakegen {

namespace {

[[noreturn]] void FailSystem(const std::string& path, int reason) {
  FailPath(path, std::generic_category().message(reason));
}

// The file a path leads to through its symbolic links: a link's target is written and the link
// kept. A path that leads nowhere (a new file, or a link to one) names the file to create.
std::string FollowLinks(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return target;
    }
    // Not st_size: the links in /proc report 64 whatever their length.
    std::string link(4096, '\0');
    const ssize_t size = ::readlink(target.c_str(), link.data(), link.size());
    if (size < 0 || static_cast<std::size_t>(size) >= link.size()) {
      FailSystem(path, size < 0 ? errno : ENAMETOOLONG);
    }
    link.resize(static_cast<std::size_t>(size));
    const std::size_t slash = target.rfind('/');
    target = link.starts_with('/') || slash == std::string::npos
                 ? link
                 : target.substr(0, slash + 1) + link;
  }
  FailSystem(path, ELOOP);
}

// A temporary name short enough for any folder, so that targets of up to the longest name the
// file system allows can be replaced.
std::string TemporaryName(unsigned attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto mix = static_cast<unsigned long>(now.tv_nsec) ^
                   (static_cast<unsigned long>(::getpid()) << 20) ^ (attempt * 2654435761UL);
  char text[32];
  std::snprintf(text, sizeof text, ".wakegen-%06lx", mix & 0xFFFFFFUL);
  return text;
}

// An open file descriptor, closed with its owner.
struct Descriptor {
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (Fd >= 0) {
      ::close(Fd);
    }
  }
  int Fd = -1;
};

// The name of the new file while it is not yet the target; removed unless renamed.
struct TemporaryFile {
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!Name.empty()) {
      const SignalsBlocked blocked;
      ::unlinkat(Folder, Name.c_str(), 0);
      ForgetTemporaryFile();
    }
  }
  // Records a file just created as `name` (signals blocked by the caller).
  void Set(int folder, std::string name) {
    Folder = folder;
    Name = std::move(name);
    RememberTemporaryFile(Folder, Name.c_str());
  }
  // The file has become the target (signals blocked by the caller).
  void Renamed() {
    Name.clear();
    ForgetTemporaryFile();
  }
  int Folder = -1;
  std::string Name;  // empty while the file has no name of its own
};

// Writes into a new file in the target's folder and renames it over the target when the
// document is complete and on the disk. The new file is unnamed (O_TMPFILE) where the file
// system allows it, so that nothing can be left behind; elsewhere it has a short hidden name
// that is removed on failure, cancel or SIGINT/SIGTERM.
class SaveFileSink : public FileSink {
 public:
  explicit SaveFileSink(const std::string& path) : path_(path), saving_(path) {
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
      FailSystem(path, errno);
    }
    if (exists && S_ISDIR(info.st_mode)) {
      FailPath(path, "it is a folder");
    }
    if (exists && !S_ISREG(info.st_mode)) {
      FailPath(path, "it is not a regular file");
    }
    const std::string target = FollowLinks(path);
    struct stat resolved {};
    const bool found = ::stat(target.c_str(), &resolved) == 0;
    if (exists && (!found || resolved.st_dev != info.st_dev || resolved.st_ino != info.st_ino)) {
      // A link that names its file differently from the one it opens (/proc/self/fd/N of a
      // deleted file): replacing by name would write another file.
      FailPath(path, "its link does not name the file it leads to");
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name_.empty()) {
      FailPath(path, "it is a folder");
    }
    folder_.Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_.Fd < 0) {
      FailSystem(path, errno);
    }
    CreateFile();
    if (exists) {
      KeepOwnerAndMode(info);
    }
  }

  // Called by one thread at a time, in order; it need not be the thread that made the sink.
  void Append(std::string_view bytes) override {
    if (SaveCancelled()) {
      throw RunCancelled{};
    }
    const auto start = static_cast<off_t>(written_);
    while (!bytes.empty()) {
      const ssize_t done = ::write(file_.Fd, bytes.data(), bytes.size());
      if (done < 0 && errno == EINTR) {
        continue;
      }
      // A write that takes nothing and reports no error would be tried forever.
      if (done <= 0) {
        FailSystem(path_, done < 0 ? errno : EIO);
      }
      bytes.remove_prefix(static_cast<std::size_t>(done));
      written_ += static_cast<std::uint64_t>(done);
    }
#ifdef __linux__
    // Starts the disk's work on this block while the next ones are made. Only a hint: its
    // result is not needed, because Commit's fdatasync is the flush whose result counts.
    (void)::sync_file_range(file_.Fd, start, static_cast<off_t>(written_) - start,
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)start;
#endif
  }

  void Commit() override {
    if (SaveCancelled()) {
      throw RunCancelled{};
    }
    // The data must be on the disk before the new file takes the target's name; a failed flush
    // (a failing disk, a full thin volume, a lost network server) keeps the old file.
    if (::fdatasync(file_.Fd) != 0) {
      FailSystem(path_, errno);
    }
    if (temporary_.Name.empty()) {
      LinkUnnamedFile();
    }
    {
      // A signal finds either the old file and the temporary one, or the document in place and
      // recorded as written, whichever thread takes it.
      const SignalsBlocked blocked;
      // A signal that came during the flush still cancels the save.
      if (SaveCancelled()) {
        throw RunCancelled{};
      }
      if (::renameat(folder_.Fd, temporary_.Name.c_str(), folder_.Fd, name_.c_str()) != 0) {
        FailSystem(path_, errno);
      }
      temporary_.Renamed();
      DocumentWritten();
    }
    // The new name must survive a power cut too. Some file systems cannot flush a folder
    // (EINVAL); they keep names their own way.
    if (::fsync(folder_.Fd) != 0 && errno != EINVAL && errno != EROFS) {
      FailPath(path_, std::generic_category().message(errno) +
                          " (the new file is in place but may not survive a power cut)");
    }
  }

  void EnsureRoom(std::uint64_t bytes) override {
    // The new file lies in the folder of the file the path leads to: its file system is the one
    // that must hold the document.
    struct statvfs disk {};
    if (::fstatvfs(file_.Fd, &disk) != 0) {
      return;
    }
    const std::uint64_t free = std::uint64_t{disk.f_bavail} * disk.f_frsize;
    if (bytes > free) {
      FailNoRoom(path_, static_cast<double>(bytes), static_cast<double>(free));
    }
  }

 private:
  void CreateFile() {
#ifdef O_TMPFILE
    file_.Fd = ::openat(folder_.Fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file_.Fd >= 0) {
      return;
    }
    // File systems without unnamed files say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      FailSystem(path_, errno);
    }
#endif
    for (unsigned attempt = 0;; ++attempt) {
      const std::string candidate = TemporaryName(attempt);
      const SignalsBlocked blocked;
      file_.Fd =
          ::openat(folder_.Fd, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (file_.Fd >= 0) {
        temporary_.Set(folder_.Fd, candidate);
        return;
      }
      if (errno != EEXIST || attempt == 100) {
        FailSystem(path_, errno);
      }
    }
  }

  // Gives the unnamed file a short temporary name in the folder, to be renamed over the target.
  void LinkUnnamedFile() {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.Fd);
    for (unsigned attempt = 0;; ++attempt) {
      const std::string candidate = TemporaryName(attempt);
      const SignalsBlocked blocked;
      // Through /proc any user may link the file; without /proc, AT_EMPTY_PATH needs privilege.
      if (::linkat(AT_FDCWD, self.c_str(), folder_.Fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          (errno != EEXIST &&
           ::linkat(file_.Fd, "", folder_.Fd, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
        temporary_.Set(folder_.Fd, candidate);
        return;
      }
      if (errno != EEXIST || attempt == 100) {
        FailSystem(path_, errno);
      }
    }
  }

  // The replacement keeps the owner, the group and the mode of the file it replaces. A user
  // who may not give the file away (only root may) gets it as their own, as any new file.
  void KeepOwnerAndMode(const struct stat& old) {
    struct stat now {};
    if (::fstat(file_.Fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(file_.Fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
      FailSystem(path_, errno);
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (::fchmod(file_.Fd, old.st_mode & 07777) != 0) {
      FailSystem(path_, errno);
    }
  }

  std::string path_;  // as the user gave it, for the messages
  std::string name_;  // the target's name in its folder, links followed
  SaveInProgress saving_;
  Descriptor folder_;
  Descriptor file_;
  TemporaryFile temporary_;  // removed before the folder is closed
  std::uint64_t written_ = 0;
};

}  // namespace

std::unique_ptr<FileSink> SaveSink(const std::string& path) {
  return std::make_unique<SaveFileSink>(path);
}

}  // namespace wakegen
