#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "output/FileSink.h"
#include "output/WorkerThread.h"

namespace wakegen {

// A block of the document: the bytes filled so far and room behind them.
struct Block {
  std::unique_ptr<char[]> Bytes;
  std::size_t Capacity = 0;
  std::size_t Size = 0;
};

// Hands filled blocks to a sink in order, on a thread of its own, so that the next block is
// filled while the last one is written. At most `blocks` blocks exist at a time: filling waits
// for the sink rather than holding more of the document in memory, and where no memory for
// another block can be had, it waits for one written. The first failure of the
// sink is kept and thrown in the filling thread; later blocks are then dropped unwritten.
class BlockWriter {
 public:
  BlockWriter(FileSink& sink, std::size_t blockCapacity, int blocks);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  // Stops the thread; a write under way is finished, blocks still waiting are dropped.
  ~BlockWriter();

  // Queues the filled `block` and puts an empty one in its place, waiting while every block is
  // in use. Throws the failure of an earlier write; `block` stays a usable block either way.
  void Exchange(Block& block);
  // Waits until every queued block is written; throws the failure of a write.
  void Drain();
  // The bytes the sink has taken so far.
  std::uint64_t Written();

 private:
  void Run();
  void ThrowFailure() const;

  FileSink& sink_;
  std::size_t blockCapacity_;
  int unallocated_;  // blocks that may still be made
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;  // filled blocks, oldest first
  std::vector<Block> empty_;
  bool writing_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::uint64_t written_ = 0;
  WorkerThread thread_;
};

}  // namespace wakegen
