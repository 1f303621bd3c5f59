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

#include "output/BlockWriter.h"
#include "output/Decimal.h"
#include "output/FileSink.h"

namespace wakegen {

// The output document: single-byte text written front to back, every line ended by CR LF.
// Lines are built by appending their pieces straight into a block, which goes to the sink
// when full. A document of more than one block is written on a thread of its own while the
// next block is filled; a small one never starts that thread.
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
  // The buffer goes to the sink as it does at a line end, so long runs of bytes stream too;
  // a long run fills the block to its flush mark and goes on in the next one.
  void WriteBytes(std::string_view bytes) {
    if (bytes.size() > kShortText) {
      PutAcrossBlocks(bytes);
      return;
    }
    Put(bytes);
    if (cursor_ >= flushMark_) {
      Flush();
    }
  }

  // Writes what is buffered, waits until the sink has every byte and commits the document; the
  // stream is closed afterwards. Throws the sink's failure (RunError) with nothing committed.
  void Close();
  // From now on every block is written by the thread that fills it, never by a thread of its
  // own: where there is one processor, such a thread would only take turns with this one.
  void WriteInOneThread();
  // Fails the run as too large when `bytes` more would not fit where the document goes.
  void EnsureRoom(std::uint64_t bytes);
  // Calls `progress` with the bytes the sink has taken so far, in the thread that writes the
  // lines, each time a block is handed on and once more, with every byte, just before the
  // document is committed. It may throw (a cancel) to end the run; the document is then
  // dropped like any unfinished one.
  void SetProgress(std::function<void(std::uint64_t written)> progress);
  // What has been written so far: bytes (those still in the block included) and line ends.
  std::uint64_t BytesWritten() const { return handedOn_ + Filled(); }
  std::uint64_t LinesWritten() const { return lines_; }

  // Literal pieces are copied with their length known when compiling.
  template <std::size_t N>
  void Put(const char (&text)[N]) {
    AssertRoom(N - 1);
    std::memcpy(cursor_, text, N - 1);
    cursor_ += N - 1;
  }
  // A short text is put like a literal; a longer one makes room for itself first.
  void Put(std::string_view text) {
    if (text.size() > kShortText) {
      Reserve(text.size());
    }
    AssertRoom(text.size());
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
  }
  template <std::integral Number>
  requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) void Put(Number number) {
    AssertRoom(kNumberSize);
    cursor_ = PutDecimal(cursor_, number);
  }
  void EndLine() {
    Put("\r\n");
    ++lines_;
    if (cursor_ >= flushMark_) {
      Flush();
    }
  }

 private:
  // A block goes to the sink once it holds kFlushSize bytes. Behind that mark lies room for
  // the longest line, so literals and numbers are put without a check: no line comes near
  // kLineRoom bytes, and longer texts make room for themselves. The room is never touched by
  // an ordinary document, so it costs address space, not memory. kBlocks blocks at most: one
  // being filled, the others written or waiting, enough to keep both threads busy.
  static constexpr std::size_t kFlushSize = std::size_t{1} << 20;
  static constexpr std::size_t kLineRoom = std::size_t{64} << 10;
  static constexpr int kBlocks = 3;
  static constexpr int kNumberSize = 24;
  static constexpr std::size_t kShortText = 256;
  void Flush();
  void Reserve(std::size_t size);
  // Copies `bytes` into the block up to its flush mark, flushing it, and on into the next, so
  // that the block never grows for them (which would copy what it holds).
  void PutAcrossBlocks(std::string_view bytes);
  std::size_t Filled() const { return static_cast<std::size_t>(cursor_ - block_.Bytes.get()); }
  void StartBlock();
  void ReportProgress(std::uint64_t written) const;
  // Debug builds stop where an unchecked piece would run past the block, that is where a line
  // has grown near kLineRoom bytes.
  void AssertRoom(std::size_t size) const {
    assert(size <= block_.Capacity - Filled() && "a line outgrew the room behind the flush mark");
    (void)size;
  }

  Block block_;
  char* cursor_ = nullptr;
  char* flushMark_ = nullptr;
  std::unique_ptr<FileSink> sink_;
  std::unique_ptr<BlockWriter> writer_;  // after sink_: stopped before the sink goes
  bool writeHere_ = false;               // no thread could be started: blocks are written here
  std::uint64_t writtenHere_ = 0;
  std::uint64_t handedOn_ = 0;  // bytes of the blocks handed on
  std::uint64_t lines_ = 0;
  std::function<void(std::uint64_t)> progress_;
};

}  // namespace wakegen
