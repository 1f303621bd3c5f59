/*
 * Moves the buffered text to the sink in blocks, and commits it only in Close.
 */
#include "document/TextStream.h"

#include <utility>

namespace wakegen {

TextStream::TextStream(std::unique_ptr<FileSink> sink)
    : buffer_(std::make_unique_for_overwrite<char[]>(capacity_)),
      cursor_(buffer_.get()),
      flushMark_(buffer_.get() + kFlushSize),
      sink_(std::move(sink)) {}

TextStream::~TextStream() = default;

// The cursor goes back before the append, while flushed_ grows only once the sink has taken the
// block.
void TextStream::Flush() {
  const auto size = static_cast<std::size_t>(cursor_ - buffer_.get());
  cursor_ = buffer_.get();
  if (sink_ != nullptr && size != 0) {
    sink_->Append(std::string_view(buffer_.get(), size));
    flushed_ += size;
    if (progress_) {
      progress_(flushed_);
    }
  }
}

// Keeps half of kLineRoom free behind the text for the unchecked pieces that follow; otherwise it
// moves everything to a larger buffer, and the cursor and flush mark must follow.
void TextStream::Reserve(std::size_t size) {
  const auto used = static_cast<std::size_t>(cursor_ - buffer_.get());
  if (size + kLineRoom / 2 <= capacity_ - used) {
    return;
  }
  auto larger = std::make_unique_for_overwrite<char[]>(used + size + kLineRoom);
  std::memcpy(larger.get(), buffer_.get(), used);
  buffer_ = std::move(larger);
  capacity_ = used + size + kLineRoom;
  cursor_ = buffer_.get() + used;
  flushMark_ = buffer_.get() + kFlushSize;
}

void TextStream::Close() {
  Flush();
  if (sink_ != nullptr) {
    // Dropping the sink afterwards keeps a second Close from committing again.
    sink_->Commit();
    sink_.reset();
  }
}

}  // namespace wakegen
