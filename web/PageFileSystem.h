#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/FileSystemObject.h"

namespace wakegen {

// A document the page has been given, in the parts it is handed to the browser in: a part is
// never copied again once written, and each can be let go as soon as the page has taken it.
struct PageDocument {
  std::string Path;
  std::vector<std::string> Parts;
  std::uint64_t Size = 0;
};

// Documents in memory for the page. As with any file system of a run, a document counts only
// once it is closed complete: then it replaces the last one in `Written`.
class PageFileSystem : public FileSystemObject {
 public:
  explicit PageFileSystem(std::shared_ptr<PageDocument> written);
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path, bool overwrite,
                                             bool unicode) override;

 private:
  std::shared_ptr<PageDocument> written_;
};

// How long the parts of a document are (the last one may be shorter).
inline constexpr std::size_t kPagePartBytes = 16 * 1024 * 1024;

}  // namespace wakegen
