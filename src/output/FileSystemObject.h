#pragma once

#include <memory>
#include <string>

#include "output/TextStream.h"

namespace wakegen {

// Creates the output documents of the runs.
class FileSystemObject {
 public:
  virtual ~FileSystemObject() = default;
  // Creates or replaces the file at `path` (relative to the current directory when relative).
  // The replacement takes effect when the stream is closed. Throws RunError (file error).
  virtual std::unique_ptr<TextStream> CreateTextFile(const std::string& path) = 0;
};

}  // namespace wakegen
