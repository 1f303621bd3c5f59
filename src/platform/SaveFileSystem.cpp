#include "platform/SaveFileSystem.h"

#include "output/TextStream.h"

namespace wakegen {

std::unique_ptr<TextStream> SaveFileSystem::CreateTextFile(const std::string& path) {
  // Documents are always replaced and always single-byte text. The path's bytes are the file's
  // name as given (UTF-8 on Windows): no text encoding comes between them.
  return std::make_unique<TextStream>(SaveSink(path));
}

}  // namespace wakegen
