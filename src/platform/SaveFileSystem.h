#pragma once

#include "document/FileSystemObject.h"

namespace wakegen {

// Documents on disk, written through QSaveFile: the target path changes only when the document
// is closed complete; an unfinished one leaves no file and no temporary file behind.
class SaveFileSystem : public FileSystemObject {
 public:
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path, bool overwrite,
                                             bool unicode) override;
};

}  // namespace wakegen
