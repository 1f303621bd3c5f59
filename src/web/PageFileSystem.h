#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/FileSystemObject.h"

namespace wakegen {

// A document the page has been given, in the parts it is handed to the browser in: a part is
// never copied again once written, and each can be let go as soon as the page has taken it.
// Parts handed out while the document was written are counted, not kept.
struct PageDocument {
  std::string Path;
  std::vector<std::string> Parts;
  std::uint64_t Size = 0;
  std::size_t HandedParts = 0;
};

// Takes a part of a document as it is written; the bytes are valid during the call only.
using PartTaker = std::function<void(std::string_view part)>;

// Documents in memory for the page. As with any file system of a run, a document counts only
// once it is closed complete: then it replaces the last one in `Written`. The file system lasts
// as long as the session; `takePart` is where each run says who takes its parts. While a document
// is written, a taker set there gets each part once full (the last one at the close) and the
// part's memory is used again for the next, so that a large document never fills the module's
// memory; the page then holds the parts, and drops them unless the run ends with the document
// written.
class PageFileSystem : public FileSystemObject {
 public:
  explicit PageFileSystem(std::shared_ptr<PageDocument> written,
                          std::shared_ptr<const PartTaker> takePart = nullptr);
  std::unique_ptr<TextStream> CreateTextFile(const std::string& path) override;

 private:
  std::shared_ptr<PageDocument> written_;
  std::shared_ptr<const PartTaker> takePart_;
};

// How long the parts of a document are (the last one may be shorter).
inline constexpr std::size_t kPagePartBytes = 16 * 1024 * 1024;

}  // namespace wakegen
