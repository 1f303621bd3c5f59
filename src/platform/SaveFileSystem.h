#pragma once

#include "output/FileSystemObject.h"

namespace wakegen {

// Documents on disk: the target path changes only when the document is closed complete and
// flushed to the disk; an unfinished one leaves the old file, and no temporary file, behind.
// Only regular files are replaced (a link's target is written, the link kept), keeping their
// owner, group and mode.
class SaveFileSystem : public FileSystemObject {
 public:
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path, bool overwrite,
                                             bool unicode) override;
};

}  // namespace wakegen
