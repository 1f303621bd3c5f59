#pragma once

#include <cstdint>
#include <memory>

#include "output/FileSystemObject.h"
#include "output/TextStream.h"

namespace wakegen {

// What lives as long as the program: one instance per window or command-line process.
struct SessionState {
  std::unique_ptr<FileSystemObject> FileSystem;
  std::unique_ptr<TextStream> OutputStream;
  std::int32_t FrameCount = 0;
  std::int32_t BoneCounter = 0;  // the next free bone number
};

}  // namespace wakegen
