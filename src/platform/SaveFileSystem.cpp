#include "platform/SaveFileSystem.h"

#include <fcntl.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <cerrno>
#include <system_error>

#include "document/RunError.h"

namespace wakegen {

namespace {

class SaveFileSink : public FileSink {
 public:
  SaveFileSink(const std::string& path, const QString& name) : path_(path), file_(name) {
    if (QFileInfo(name).isDir()) {
      FailPath(path_, "it is a folder");
    }
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      FailPath(path_, file_.errorString().toStdString());
    }
  }

  void Append(std::string_view bytes) override {
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    if (file_.write(bytes.data(), size) != size) {
      // QSaveFile does not always keep the system's reason; errno still has it.
      const int reason = errno;
      // Through QString, so that a reason in the locale's bytes still reaches the message
      // as valid UTF-8.
      const QString text = reason != 0
                               ? QString::fromStdString(std::generic_category().message(reason))
                               : file_.errorString();
      FailPath(path_, text.toStdString());
    }
    StartWriteback(size);
  }

  void Commit() override {
    if (!file_.commit()) {
      FailPath(path_, file_.errorString().toStdString());
    }
  }

  void EnsureRoom(std::uint64_t bytes) override {
    const QStorageInfo disk(QFileInfo(file_.fileName()).absolutePath());
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    if (free >= 0 && bytes > static_cast<std::uint64_t>(free)) {
      FailNoRoom(path_, static_cast<double>(bytes), static_cast<double>(free));
    }
  }

 private:
  // Commit waits until the document is on the disk. Starting the disk's work on every block as
  // it is written lets it overlap with making the next blocks, instead of all of it waiting
  // for the end.
  void StartWriteback(qint64 size) {
#ifdef __linux__
    ::sync_file_range(file_.handle(), written_, size, SYNC_FILE_RANGE_WRITE);
#endif
    written_ += size;
  }

  qint64 written_ = 0;
  std::string path_;
  QSaveFile file_;  // destroyed uncommitted, it removes its temporary file
};

}  // namespace

std::unique_ptr<TextStream> SaveFileSystem::CreateTextFile(const std::string& path, bool overwrite,
                                                           bool unicode) {
  // Documents are always replaced and always single-byte text.
  (void)overwrite;
  (void)unicode;
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  return std::make_unique<TextStream>(std::make_unique<SaveFileSink>(path, name));
}

}  // namespace wakegen
