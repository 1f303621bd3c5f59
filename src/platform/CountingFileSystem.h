#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "output/FileSystemObject.h"

namespace wakegen {

// Documents that go nowhere: their bytes are counted and dropped, so a run can tell the exact
// size of the document it would write without writing it or holding it in memory.
class CountingFileSystem : public FileSystemObject {
 public:
  // `Committed` receives the size of each document that is closed complete.
  explicit CountingFileSystem(std::shared_ptr<std::uint64_t> Committed);
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path) override;

 private:
  std::shared_ptr<std::uint64_t> committed_;
};

}  // namespace wakegen
