#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "output/FileSystemObject.h"

namespace wakegen {

// The files of a MemoryFileSystem, shared with whoever inspects them.
struct MemoryDisk {
  std::map<std::string, std::string> Files;  // documents that were closed complete
  std::set<std::string> Unwritable;          // paths at which no file can be created
  std::size_t SizeLimit = std::numeric_limits<std::size_t>::max();  // a longer document fails
  std::optional<std::uint64_t> FreeBytes;  // room for documents; nothing: not known
  int Unfinished = 0;                      // documents open and not yet closed
};

// Documents in memory, for tests and previews; behaves like SaveFileSystem.
class MemoryFileSystem : public FileSystemObject {
 public:
  explicit MemoryFileSystem(std::shared_ptr<MemoryDisk> disk);
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path) override;

 private:
  std::shared_ptr<MemoryDisk> disk_;
};

}  // namespace wakegen
