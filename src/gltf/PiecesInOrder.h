#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gltf/GltfStream.h"
#include "output/CountingSink.h"
#include "output/WorkerThread.h"

namespace wakegen {

// Room for a piece's bytes, taken before the threads start.
constexpr std::size_t kPieceRoom = std::size_t{96} << 10;

// Makes the pieces 0 .. count-1 of a section with `make(piece, out)` on up to `most` threads
// and puts them into `out` in order, so that the bytes are those of making them one after the
// other; `placed(piece)` is called here once a piece's bytes are in `out`. Each thread makes
// one piece at a time into a buffer of its own, so the memory is a few pieces; when `out` only
// counts, so do the threads. Where no thread can be started, the pieces are made here.
template <typename Make, typename Placed>
void PutInOrder(GltfStream& out, std::size_t most, std::size_t count, const Make& make,
                const Placed& placed) {
  const std::size_t threads = std::min(most, count);
  if (threads <= 1) {
    for (std::size_t piece = 0; piece < count; ++piece) {
      make(piece, out);
      placed(piece);
    }
    return;
  }
  struct Slot {
    std::string Bytes;
    CountingSink Counter;
    std::unique_ptr<GltfStream> Memory;
    std::uint64_t Counted = 0;
    bool Full = false;
    std::exception_ptr Failure;
    // Only the slot's thread and the writing one wait on it: each change wakes just the other.
    std::condition_variable Changed;
  };
  // The buffers are made here, not on the threads, so that the threads need no heap of their
  // own (which the C library would keep, with what was freed in it, to the end of the run).
  std::vector<Slot> slots(threads);
  for (Slot& slot : slots) {
    if (out.Counting()) {
      slot.Memory = std::make_unique<GltfStream>(slot.Counter);
    } else {
      slot.Bytes.reserve(kPieceRoom);
      slot.Memory = std::make_unique<GltfStream>(slot.Bytes);
    }
  }
  std::mutex mutex;
  bool stop = false;
  const auto work = [&](std::size_t first) {
    Slot& slot = slots[first];
    GltfStream& memory = *slot.Memory;
    for (std::size_t piece = first; piece < count; piece += threads) {
      {
        std::unique_lock lock(mutex);
        slot.Changed.wait(lock, [&] { return stop || !slot.Full; });
        if (stop) {
          return;
        }
      }
      slot.Bytes.clear();
      try {
        const std::uint64_t before = memory.Size();
        make(piece, memory);
        memory.Finish();
        slot.Counted = memory.Size() - before;
      } catch (...) {
        slot.Failure = std::current_exception();
      }
      std::lock_guard lock(mutex);
      slot.Full = true;
      slot.Changed.notify_one();
      if (slot.Failure != nullptr) {
        return;
      }
    }
  };
  // Fewer threads than asked for: the missing ones' pieces are made here, in turn.
  std::vector<WorkerThread> workers = StartWorkers(threads, work);
  std::exception_ptr failure;
  const std::size_t started = workers.size();
  try {
    for (std::size_t piece = 0; piece < count; ++piece) {
      const std::size_t t = piece % threads;
      if (t >= started) {
        make(piece, out);
        placed(piece);
        continue;
      }
      Slot& slot = slots[t];
      {
        std::unique_lock lock(mutex);
        slot.Changed.wait(lock, [&] { return slot.Full; });
      }
      if (slot.Failure != nullptr) {
        std::rethrow_exception(slot.Failure);
      }
      if (out.Counting()) {
        out.AddCount(slot.Counted);
      } else {
        out.Put(slot.Bytes);
      }
      {
        std::lock_guard lock(mutex);
        slot.Full = false;
        slot.Changed.notify_one();
      }
      placed(piece);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
    for (Slot& slot : slots) {
      slot.Changed.notify_one();
    }
  }
  workers.clear();
  if (failure != nullptr) {
    std::rethrow_exception(failure);
  }
}

template <typename Make>
void PutInOrder(GltfStream& out, std::size_t most, std::size_t count, const Make& make) {
  PutInOrder(out, most, count, make, [](std::size_t) {});
}

}  // namespace wakegen
