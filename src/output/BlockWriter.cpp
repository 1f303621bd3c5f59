/*
 * Passes filled blocks through queue_ to one writing thread and gets them back through empty_,
 * both guarded by mutex_. Exchange queues a block and takes an empty one, while Run appends each
 * queued block to the sink and returns it. A single condition variable, changed_, serves every
 * wait, so each change wakes all waiters and they test their own condition again.
 */
#include "output/BlockWriter.h"

#include <string_view>
#include <utility>

#include "output/StandardCompat.h"

namespace wakegen {

BlockWriter::BlockWriter(FileSink& sink, std::size_t blockCapacity, int blocks)
    : sink_(sink),
      blockCapacity_(blockCapacity),
      unallocated_(blocks - 1),  // the filling side already holds one
      thread_() {
  // Reserved now, so that handing a block back never allocates on the writing thread.
  empty_.reserve(static_cast<std::size_t>(blocks));
  thread_ = std::thread([this] { Run(); });
}

BlockWriter::~BlockWriter() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so that Run cannot test it, miss the change and then sleep through the
    // notify.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BlockWriter::Exchange(Block& block) {
  std::unique_lock lock(mutex_);
  ThrowFailure();
  queue_.push_back(std::move(block));
  changed_.notify_all();
  if (empty_.empty() && unallocated_ > 0) {
    --unallocated_;
    lock.unlock();
    block = Block{compat::make_unique_for_overwrite<char[]>(blockCapacity_), blockCapacity_, 0};
    return;
  }
  // A failed write still hands its blocks back, so this wait always ends.
  changed_.wait(lock, [this] { return !empty_.empty(); });
  block = std::move(empty_.back());
  empty_.pop_back();
  // Thrown only after `block` has been replaced, so the caller still holds a usable block when it
  // catches the failure.
  ThrowFailure();
}

void BlockWriter::Drain() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: Run takes a block off it before writing, and writing_ covers
  // that gap.
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  ThrowFailure();
}

std::uint64_t BlockWriter::Written() {
  const std::lock_guard lock(mutex_);
  return written_;
}

void BlockWriter::ThrowFailure() const {
  if (failure_ != nullptr) {
    std::rethrow_exception(failure_);
  }
}

void BlockWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      return;
    }
    Block block = std::move(queue_.front());
    queue_.pop_front();
    if (failure_ == nullptr) {
      writing_ = true;
      // The sink is written to without the lock, so that Exchange can queue the next block
      // meanwhile.
      lock.unlock();
      std::exception_ptr failure;
      try {
        sink_.Append(std::string_view(block.Bytes.get(), block.Size));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      writing_ = false;
      failure_ = failure;
      // A block whose Append threw adds nothing to the count.
      written_ += failure == nullptr ? block.Size : 0;
    }
    block.Size = 0;
    empty_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace wakegen
