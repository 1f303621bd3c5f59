#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "output/FileSystemObject.h"

namespace wakegen {

// What a session keeps of the last document a run wrote.
struct WrittenDocument {
  std::string Path;  // as the path prompt's answer gave it
  std::int32_t FrameCount = 0;
  std::uint64_t Bytes = 0;  // what the stream wrote
  std::uint64_t Lines = 0;  // the lines among them (0 for a binary document)
};

// What lives as long as the program: one instance per window, command-line process or page.
// One run's own state (its document under way, its frame count) lives in the run.
struct SessionState {
  std::unique_ptr<FileSystemObject> FileSystem;
  std::int32_t BoneCounter = 0;  // the next free bone number
  std::optional<WrittenDocument> LastWritten;
};

}  // namespace wakegen
