#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "output/BlockWriter.h"
#include "output/RunError.h"

namespace wakegen {
namespace {

// A sink that keeps what it is given, can be held shut (Append waits until it is opened) and
// fails from its `FailAt`th append on.
class HeldSink : public FileSink {
 public:
  explicit HeldSink(bool open = true) : open_(open) {}

  void Append(std::string_view bytes) override {
    std::unique_lock lock(mutex_);
    ++appends_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    if (appends_ >= FailAt) {
      throw RunError(ErrorKind::FileError, "the disk went away");
    }
    Bytes.append(bytes);
  }
  void Commit() override {}
  void EnsureRoom(std::uint64_t) override {}

  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until the writer is inside its `count`th append.
  void AwaitAppends(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return appends_ >= count; });
  }
  int Appends() {
    const std::lock_guard lock(mutex_);
    return appends_;
  }

  std::string Bytes;  // read once the writer is drained or gone
  int FailAt = 1 << 30;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_;
  int appends_ = 0;
};

constexpr std::size_t kCapacity = 64;

// Fills `block` with `text` (shorter than a block).
void Fill(Block& block, const std::string& text) {
  std::memcpy(block.Bytes.get(), text.data(), text.size());
  block.Size = text.size();
}

Block FirstBlock() { return Block{std::make_unique<char[]>(kCapacity), kCapacity, 0}; }

// Blocks reach the sink in the order they were filled, whole, however many go round.
TEST(BlockWriter, HandsTheBlocksOnInOrder) {
  HeldSink sink;
  std::string expected;
  {
    BlockWriter writer(sink, kCapacity, 3);
    Block block = FirstBlock();
    for (int i = 0; i < 500; ++i) {
      const std::string text = "block " + std::to_string(i) + ";";
      expected += text;
      Fill(block, text);
      writer.Exchange(block);
      ASSERT_EQ(block.Size, 0u);
      ASSERT_EQ(block.Capacity, kCapacity);
    }
    writer.Drain();
    EXPECT_EQ(writer.Written(), expected.size());
  }
  EXPECT_EQ(sink.Bytes, expected);
}

// While the sink takes no more, the filling stops once every block is in use: the document is
// never held in more than `blocks` blocks. It goes on when the sink does.
TEST(BlockWriter, FillingWaitsForTheSinkWithEveryBlockInUse) {
  HeldSink sink(false);
  constexpr int kBlocks = 3;
  std::atomic<int> exchanged{0};
  BlockWriter writer(sink, kCapacity, kBlocks);
  std::thread filling([&] {
    Block block = FirstBlock();
    for (int i = 0; i < 10; ++i) {
      Fill(block, std::to_string(i));
      writer.Exchange(block);
      exchanged = i + 1;
    }
  });
  sink.AwaitAppends(1);  // the writer holds block 0 inside the shut sink
  // The filler gets two new blocks (block 0 went to the writer), then waits for one to be
  // written; with the sink shut none is, so it never gets further.
  while (exchanged.load() < kBlocks - 1) {
    std::this_thread::yield();
  }
  EXPECT_EQ(exchanged.load(), kBlocks - 1);
  EXPECT_EQ(sink.Appends(), 1);
  sink.Open();
  filling.join();
  writer.Drain();
  EXPECT_EQ(sink.Bytes, "0123456789");
}

// The sink's first failure is the filler's, at its next exchange or at the drain; the blocks
// after it are dropped unwritten, and the blocks still come back, so the filler never hangs.
TEST(BlockWriter, AFailingSinkFailsTheFillerAndDropsTheRest) {
  HeldSink sink;
  sink.FailAt = 3;
  BlockWriter writer(sink, kCapacity, 2);
  Block block = FirstBlock();
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    Fill(block, std::to_string(i % 10));
    try {
      writer.Exchange(block);
    } catch (const RunError& error) {
      EXPECT_STREQ(error.what(), "the disk went away (file error)");
      failed = true;
    }
    EXPECT_EQ(block.Capacity, kCapacity) << "the block stays usable";
  }
  if (!failed) {
    EXPECT_THROW(writer.Drain(), RunError);
  }
  EXPECT_THROW(writer.Drain(), RunError);  // and stays failed
  EXPECT_EQ(sink.Bytes, "01");
  EXPECT_EQ(writer.Written(), 2u);
  EXPECT_EQ(sink.Appends(), 3) << "nothing is written after the failure";
}

}  // namespace
}  // namespace wakegen
