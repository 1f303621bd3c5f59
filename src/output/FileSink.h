#pragma once

#include <cstdint>
#include <string_view>

namespace wakegen {

// Where the bytes of one document go. Nothing reaches the target path before Commit; a sink
// destroyed without Commit leaves the target as it was.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // Appends bytes; throws RunError (file error) when they cannot be written.
  virtual void Append(std::string_view bytes) = 0;
  // Makes the written document the file at the target path; throws RunError on failure.
  virtual void Commit() = 0;
  // Fails the run as too large when `bytes` more would not fit where the document goes.
  virtual void EnsureRoom(std::uint64_t bytes) = 0;
};

}  // namespace wakegen
