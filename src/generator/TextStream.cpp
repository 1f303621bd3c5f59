/*
 * Buffers text for a sink it owns; Close sends the rest, commits and releases the sink, so a
 * second Close commits nothing more.
 */
#include "generator/TextStream.h"

#include <utility>

namespace wakegen {

TextStream::TextStream(std::unique_ptr<FileSink> sink) : sink_(std::move(sink)) {
  buffer_.reserve(kFlushSize + (kFlushSize >> 4));
}

TextStream::~TextStream() = default;

void TextStream::Flush() {
  if (sink_ != nullptr && !buffer_.empty()) {
    sink_->Append(buffer_);
  }
  buffer_.clear();
}

void TextStream::Close() {
  Flush();
  if (sink_ != nullptr) {
    sink_->Commit();
    sink_.reset();
  }
}

}  // namespace wakegen
