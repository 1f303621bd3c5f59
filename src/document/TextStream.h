#pragma once

#include <cassert>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document/FileSink.h"

namespace wakegen {

// The output document: single-byte text written front to back, every line ended by CR LF.
// Lines are built by appending their pieces straight into one buffer, which goes to the sink
// in large blocks.
class TextStream {
 public:
  explicit TextStream(std::unique_ptr<FileSink> sink);
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  ~TextStream();

  // Writes the pieces, then the line end. Pieces are texts or integers (plain decimal).
  template <typename... Pieces>
  void WriteLine(const Pieces&... pieces) {
    (Put(pieces), ...);
    EndLine();
  }

  // Writes the pieces without a line end.
  template <typename... Pieces>
  void Write(const Pieces&... pieces) {
    (Put(pieces), ...);
  }

  // Writes bytes as they are, with no line end: binary data, or text without line breaks.
  // The buffer goes to the sink as it does at a line end, so long runs of bytes stream too.
  void WriteBytes(std::string_view bytes) {
    Put(bytes);
    if (cursor_ >= flushMark_) {
      Flush();
    }
  }

  // Flushes what is buffered and commits the document; the stream is closed afterwards.
  void Close();
  // Fails the run as too large when `bytes` more would not fit where the document goes.
  void EnsureRoom(std::uint64_t bytes) { sink_->EnsureRoom(bytes); }
  // Called with the bytes handed to the sink so far, after each block; it may throw to end the
  // run, which then drops the document.
  void SetProgress(std::function<void(std::uint64_t written)> progress) {
    progress_ = std::move(progress);
  }
  // What has been written so far: bytes (buffered ones included) and line ends.
  std::uint64_t BytesWritten() const {
    return flushed_ + static_cast<std::uint64_t>(cursor_ - buffer_.get());
  }
  std::uint64_t LinesWritten() const { return lines_; }

  // Literal pieces are copied with their length known when compiling.
  template <std::size_t N>
  void Put(const char (&text)[N]) {
    AssertRoom(N - 1);
    std::memcpy(cursor_, text, N - 1);
    cursor_ += N - 1;
  }
  void Put(std::string_view text) {
    Reserve(text.size());
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
  }
  template <std::integral Number>
  requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) void Put(Number number) {
    AssertRoom(kNumberSize);
    cursor_ = std::to_chars(cursor_, cursor_ + kNumberSize, number).ptr;
  }
  void EndLine() {
    Put("\r\n");
    ++lines_;
    if (cursor_ >= flushMark_) {
      Flush();
    }
  }

 private:
  // The buffer goes to the sink once it holds kFlushSize bytes. Behind that mark lies room for
  // the longest line, so literals and numbers are put without a check: no line comes near
  // kLineRoom bytes, and longer texts make room for themselves.
  static constexpr std::size_t kFlushSize = std::size_t{1} << 20;
  static constexpr std::size_t kLineRoom = std::size_t{64} << 10;
  static constexpr int kNumberSize = 24;
  void Flush();
  void Reserve(std::size_t size);
  // Debug builds stop where an unchecked piece would run past the buffer, that is where a line
  // has grown near kLineRoom bytes.
  void AssertRoom(std::size_t size) const {
    assert(size <= static_cast<std::size_t>(buffer_.get() + capacity_ - cursor_) &&
           "a line outgrew the room behind the flush mark");
    (void)size;
  }

  std::size_t capacity_ = kFlushSize + kLineRoom;
  std::unique_ptr<char[]> buffer_;
  char* cursor_;
  char* flushMark_;
  std::unique_ptr<FileSink> sink_;
  std::uint64_t flushed_ = 0;
  std::uint64_t lines_ = 0;
  std::function<void(std::uint64_t)> progress_;
};

}  // namespace wakegen
