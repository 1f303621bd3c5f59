/*
 * Gathers text in one block and passes it to the sink in order, either on the filling thread or
 * through a writer thread. The put methods move cursor_; once a check finds it at flushMark_ or
 * beyond, Flush hands the block on and StartBlock resets both pointers. Close writes the rest and
 * commits; the destructor alone writes nothing still buffered.
 */
#include "output/TextStream.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "output/StandardCompat.h"

namespace wakegen {

TextStream::TextStream(std::unique_ptr<FileSink> sink)
    : block_{compat::make_unique_for_overwrite<char[]>(kFlushSize + kLineRoom),
             kFlushSize + kLineRoom, 0},
      sink_(std::move(sink)) {
  StartBlock();
}

TextStream::~TextStream() = default;

void TextStream::StartBlock() {
  cursor_ = block_.Bytes.get();
  flushMark_ = cursor_ + kFlushSize;
}

void TextStream::Flush() {
  const std::size_t size = Filled();
  if (sink_ == nullptr || size == 0) {
    StartBlock();
    return;
  }
  // The thread starts with the second block: a document that fits in one never needs it.
  // Where no thread can be had (the address space is used up), the blocks are written here.
  if (writer_ == nullptr && !writeHere_) {
    try {
      writer_ = std::make_unique<BlockWriter>(*sink_, kFlushSize + kLineRoom, kBlocks);
    } catch (const std::system_error&) {
      writeHere_ = true;
    } catch (const std::bad_alloc&) {
      writeHere_ = true;  // nor the memory for its blocks
    }
  }
  handedOn_ += size;
  if (writeHere_) {
    sink_->Append(std::string_view(block_.Bytes.get(), size));
    writtenHere_ += size;
    StartBlock();
    ReportProgress(writtenHere_);
    return;
  }
  block_.Size = size;
  writer_->Exchange(block_);
  StartBlock();
  ReportProgress(writer_->Written());
}

void TextStream::PutAcrossBlocks(std::string_view bytes) {
  while (!bytes.empty()) {
    // Past the mark the room counts as 0, so the pass copies nothing and only flushes: with
    // cursor_ 10 bytes beyond it, the block goes out first and the next pass has a full 1 MiB.
    const std::size_t room =
        cursor_ < flushMark_ ? static_cast<std::size_t>(flushMark_ - cursor_) : 0;
    const std::size_t part = std::min(bytes.size(), room);
    std::memcpy(cursor_, bytes.data(), part);
    cursor_ += part;
    bytes.remove_prefix(part);
    if (cursor_ >= flushMark_) {
      Flush();
    }
  }
}

void TextStream::Reserve(std::size_t size) {
  const std::size_t used = Filled();
  // Half of kLineRoom stays free behind the text for unchecked literals and numbers: 1,000 bytes
  // need 33,768 left.
  if (size + kLineRoom / 2 <= block_.Capacity - used) {
    return;
  }
  const std::size_t capacity = used + size + kLineRoom;
  auto larger = compat::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(larger.get(), block_.Bytes.get(), used);
  block_ = Block{std::move(larger), capacity, 0};
  // Both pointers still aim into the freed block. The mark stays at kFlushSize, so growing does
  // not put off the next flush.
  StartBlock();
  cursor_ += used;
}

void TextStream::WriteInOneThread() {
  if (writer_ == nullptr) {
    writeHere_ = true;
  }
}

void TextStream::EnsureRoom(std::uint64_t bytes) {
  // The sink is not asked anything while it is being written.
  if (writer_ != nullptr) {
    writer_->Drain();
  }
  sink_->EnsureRoom(bytes);
}

void TextStream::SetProgress(std::function<void(std::uint64_t written)> progress) {
  progress_ = std::move(progress);
}

void TextStream::ReportProgress(std::uint64_t written) const {
  if (progress_) {
    progress_(written);
  }
}

void TextStream::Close() {
  if (sink_ == nullptr) {
    return;
  }
  std::uint64_t written = writtenHere_;
  if (writer_ != nullptr) {
    // Drained first, so that Written covers every block and the tail below follows them into the
    // sink from this thread alone.
    writer_->Drain();
    written = writer_->Written();
    writer_.reset();
  }
  const std::size_t size = Filled();
  if (size != 0) {
    sink_->Append(std::string_view(block_.Bytes.get(), size));
  }
  handedOn_ += size;
  StartBlock();
  ReportProgress(written + size);
  sink_->Commit();
  sink_.reset();
}

}  // namespace wakegen
