#pragma once

#include "output/FileSink.h"
#include "output/FileSystemObject.h"

namespace wakegen {

// Documents on disk: the target path changes only when the document is closed complete and
// flushed to the disk; an unfinished one leaves the old file, and no temporary file, behind.
// Only regular files are replaced (a link's target is written, the link kept), keeping their
// owner, group and mode.
class SaveFileSystem : public FileSystemObject {
 public:
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path) override;
};

// The sink of one document of SaveFileSystem: its bytes go to the file at `path` when it is
// committed. Throws RunError (file error) when the path cannot take a document.
std::unique_ptr<FileSink> SaveSink(const std::string& path);

}  // namespace wakegen
