#include "platform/CountingFileSystem.h"

#include <utility>

namespace wakegen {

namespace {

class CountingSink : public FileSink {
 public:
  explicit CountingSink(std::shared_ptr<std::uint64_t> committed)
      : committed_(std::move(committed)) {}
  void Append(std::string_view bytes) override { bytes_ += bytes.size(); }
  void Commit() override { *committed_ = bytes_; }
  void EnsureRoom(std::uint64_t) override {}

 private:
  std::shared_ptr<std::uint64_t> committed_;
  std::uint64_t bytes_ = 0;
};

}  // namespace

CountingFileSystem::CountingFileSystem(std::shared_ptr<std::uint64_t> Committed)
    : committed_(std::move(Committed)) {}

std::unique_ptr<TextStream> CountingFileSystem::CreateTextFile(const std::string& path,
                                                               bool overwrite, bool unicode) {
  (void)path;
  (void)overwrite;
  (void)unicode;
  return std::make_unique<TextStream>(std::make_unique<CountingSink>(committed_));
}

}  // namespace wakegen
