#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gltf/PiecesInOrder.h"

namespace wakegen {
namespace {

// Piece `piece` of a section: its number, then a length that changes from piece to piece.
std::string PieceText(std::size_t piece) {
  return "[" + std::to_string(piece) + std::string(piece % 7, '.') + "]";
}

std::string InOrder(std::size_t count) {
  std::string text;
  for (std::size_t piece = 0; piece < count; ++piece) {
    text += PieceText(piece);
  }
  return text;
}

struct Pieces {
  std::size_t Most;
  std::size_t Count;
};

class PutInOrderTest : public testing::TestWithParam<Pieces> {};

// The bytes are those of the pieces one after the other, whatever the threads; each piece is
// placed once, in order, with its bytes already in the stream; and a counted stream counts them.
TEST_P(PutInOrderTest, PutsThePiecesInOrder) {
  const Pieces& p = GetParam();
  std::string bytes;
  std::vector<std::size_t> placed;
  {
    GltfStream out(bytes);
    PutInOrder(
        out, p.Most, p.Count,
        [](std::size_t piece, GltfStream& into) { into.Put(PieceText(piece)); },
        [&](std::size_t piece) {
          placed.push_back(piece);
          EXPECT_EQ(out.Size(), InOrder(piece + 1).size()) << "piece " << piece;
        });
    out.Finish();
  }
  EXPECT_EQ(bytes, InOrder(p.Count));
  ASSERT_EQ(placed.size(), p.Count);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i], i);
  }

  CountingSink counter;
  GltfStream counted(counter);
  PutInOrder(counted, p.Most, p.Count,
             [](std::size_t piece, GltfStream& into) { into.Put(PieceText(piece)); });
  EXPECT_EQ(counted.Size(), InOrder(p.Count).size());
}

// Counts on both sides of the number of threads, and one thread (made here).
INSTANTIATE_TEST_SUITE_P(Threads, PutInOrderTest,
                         testing::Values(Pieces{1, 5}, Pieces{4, 0}, Pieces{4, 1}, Pieces{4, 3},
                                         Pieces{4, 4}, Pieces{4, 5}, Pieces{4, 9}, Pieces{8, 200}));

// The threads the machine has, for the cases that need them side by side.
std::size_t Threads(std::size_t most) {
  return std::min<std::size_t>(most, std::max(1U, std::thread::hardware_concurrency()));
}

// While the first piece is slow, the other threads make one piece each and wait: the pieces
// made and not yet placed are at most one in each thread's buffer and the one being placed, so
// the memory stays a few pieces.
TEST(PutInOrder, ThreadsWaitForASlowPieceInsteadOfRunningAhead) {
  const std::size_t threads = Threads(4);
  if (threads < 2) {
    GTEST_SKIP() << "one thread: the pieces are made one after the other";
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t made = 0;
  std::size_t placedCount = 0;
  std::size_t mostAhead = 0;
  std::string bytes;
  {
    GltfStream out(bytes);
    PutInOrder(
        out, threads, 40,
        [&](std::size_t piece, GltfStream& into) {
          std::unique_lock lock(mutex);
          if (piece == 0) {
            // Slow: done once every other thread has made its first piece.
            changed.wait(lock, [&] { return made >= threads - 1; });
          }
          ++made;
          mostAhead = std::max(mostAhead, made - placedCount);
          changed.notify_all();
          lock.unlock();
          into.Put(PieceText(piece));
        },
        [&](std::size_t) {
          const std::lock_guard lock(mutex);
          ++placedCount;
        });
    out.Finish();
  }
  EXPECT_EQ(bytes, InOrder(40));
  EXPECT_LE(mostAhead, threads + 1);
}

// A piece that fails fails the section with its own exception: the pieces before it are in
// place, none after it, and every thread ends.
TEST(PutInOrder, AFailingPieceFailsTheSection) {
  for (const std::size_t most : {std::size_t{1}, std::size_t{4}}) {
    SCOPED_TRACE(most);
    std::string bytes;
    std::vector<std::size_t> placed;
    std::atomic<int> makingAfter{0};
    GltfStream out(bytes);
    EXPECT_THROW(PutInOrder(
                     out, most, 30,
                     [&](std::size_t piece, GltfStream& into) {
                       if (piece == 11) {
                         throw std::runtime_error("no memory for the piece");
                       }
                       makingAfter += piece > 11 + 2 * Threads(most) ? 1 : 0;
                       into.Put(PieceText(piece));
                     },
                     [&](std::size_t piece) { placed.push_back(piece); }),
                 std::runtime_error);
    out.Finish();
    EXPECT_EQ(bytes, InOrder(11));
    EXPECT_EQ(placed.size(), 11u);
    EXPECT_EQ(makingAfter.load(), 0) << "no thread runs far past the failure";
  }
}

}  // namespace
}  // namespace wakegen
