#include "web/PageFileSystem.h"

#include <string_view>
#include <utility>

#include "output/FileSink.h"
#include "output/TextStream.h"

namespace wakegen {

namespace {

class PageSink : public FileSink {
 public:
  PageSink(std::shared_ptr<PageDocument> written, std::string path,
           std::shared_ptr<const PartTaker> takePart)
      : written_(std::move(written)), takePart_(std::move(takePart)) {
    document_.Path = std::move(path);
  }

  void Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (document_.Parts.empty() || document_.Parts.back().size() == kPagePartBytes) {
        document_.Parts.emplace_back().reserve(kPagePartBytes);
      }
      std::string& part = document_.Parts.back();
      const std::string_view piece = bytes.substr(0, kPagePartBytes - part.size());
      part.append(piece);
      bytes.remove_prefix(piece.size());
      document_.Size += piece.size();
      if (part.size() == kPagePartBytes && Handing()) {
        HandOut(part);
      }
    }
  }

  void Commit() override {
    if (Handing()) {
      // The last part, however short; the page has all the others already.
      if (!document_.Parts.empty() && !document_.Parts.back().empty()) {
        HandOut(document_.Parts.back());
      }
      document_.Parts.clear();
    }
    *written_ = std::move(document_);
  }

  // The room is the module's memory, which the run's memory budget already weighs.
  void EnsureRoom(std::uint64_t) override {}

 private:
  // Whether the run under way has someone to take the parts as they are written; asked as
  // they are, so that a run may name the taker after it opened its document.
  bool Handing() const { return takePart_ != nullptr && *takePart_; }

  // Gives the full `part` to the page and keeps its memory for the next one.
  void HandOut(std::string& part) {
    (*takePart_)(part);
    part.clear();
    ++document_.HandedParts;
  }

  std::shared_ptr<PageDocument> written_;
  std::shared_ptr<const PartTaker> takePart_;
  PageDocument document_;
};

}  // namespace

PageFileSystem::PageFileSystem(std::shared_ptr<PageDocument> written,
                               std::shared_ptr<const PartTaker> takePart)
    : written_(std::move(written)), takePart_(std::move(takePart)) {}

std::unique_ptr<TextStream> PageFileSystem::CreateTextFile(const std::string& path) {
  return std::make_unique<TextStream>(std::make_unique<PageSink>(written_, path, takePart_));
}

}  // namespace wakegen
