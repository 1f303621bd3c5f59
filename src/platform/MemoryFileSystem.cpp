/*
 * Collects each document in its sink's own string and stores it in the shared disk only on commit,
 * so a sink destroyed earlier leaves the path's previous entry alone.
 */
#include "platform/MemoryFileSystem.h"

#include <utility>

#include "output/RunError.h"

namespace wakegen {

namespace {

class MemorySink : public FileSink {
 public:
  MemorySink(std::shared_ptr<MemoryDisk> disk, std::string path)
      : disk_(std::move(disk)), path_(std::move(path)) {
    ++disk_->Unfinished;
  }
  ~MemorySink() override { --disk_->Unfinished; }
  // A copy would lower Unfinished on destruction without ever having raised it.
  MemorySink(const MemorySink&) = delete;
  MemorySink& operator=(const MemorySink&) = delete;

  void Append(std::string_view bytes) override {
    // Subtracting avoids an overflowing sum, provided SizeLimit never drops below what is held:
    // with limit 10 and 8 bytes held, 2 more fit, 3 fail.
    if (bytes.size() > disk_->SizeLimit - text_.size()) {
      FailPath(path_, "File too large");
    }
    text_.append(bytes);
  }

  void Commit() override { disk_->Files[path_] = std::move(text_); }

  void EnsureRoom(std::uint64_t bytes) override {
    // An unknown amount of room passes, as does an exact fit.
    if (disk_->FreeBytes.has_value() && bytes > *disk_->FreeBytes) {
      FailNoRoom(path_, static_cast<double>(bytes), static_cast<double>(*disk_->FreeBytes));
    }
  }

 private:
  std::shared_ptr<MemoryDisk> disk_;
  std::string path_;
  std::string text_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(std::shared_ptr<MemoryDisk> disk) : disk_(std::move(disk)) {}

std::unique_ptr<TextStream> MemoryFileSystem::CreateTextFile(const std::string& path) {
  if (disk_->Unwritable.count(path) != 0) {
    FailPath(path, "Permission denied");
  }
  return std::make_unique<TextStream>(std::make_unique<MemorySink>(disk_, path));
}

}  // namespace wakegen
