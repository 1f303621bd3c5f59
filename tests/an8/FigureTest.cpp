/*
 * Checks the lines and bone numbers that come out when thread chains and a spine are written as a
 * figure. Thread::Init takes numbers from a counter passed by reference, one for each bone, and
 * WriteOut numbers the spine bones on from the counter it is given. So the threads are initialised
 * first, and the spine starts where they stopped. The tests write through Written, which gives
 * each document a memory disk of its own and returns the finished text as lines to compare.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "an8/Figure.h"
#include "output/RunError.h"
#include "platform/MemoryFileSystem.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"
#include "support/ExpectRunError.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;

// A document being written, and the bone numbers that go on from 0.
struct WrittenInto {
  std::unique_ptr<TextStream> OutputStream;
  std::int32_t BoneCounter = 0;
};

// Writes what `write` writes into a document of its own and returns its lines.
template <typename Write>
std::vector<std::string> Written(Write write) {
  // The disk is held here as well as by the file system, so the text can still be read once the
  // stream has closed.
  auto disk = std::make_shared<MemoryDisk>();
  MemoryFileSystem files(disk);
  WrittenInto into{files.CreateTextFile("out")};
  write(into);
  // A document counts only once it is closed, so the close must come before the disk is read.
  into.OutputStream->Close();
  return Lines(disk->Files.at("out"));
}

TEST(ThreadChain, WritesNestedBoneBlocks) {
  std::int32_t counter = 6;
  Thread thread;
  thread.Init(1, 20, 5, counter);
  // Only the first bone of a chain has an orientation line. Bone 7 opens before bone 6 is closed,
  // so the closing braces of both gather at the end.
  const std::vector<std::string> expected = {"bone { \" bone 6\"",
                                             "length { 20 }",
                                             "orientation { (0 0 -0.70711 -0.70711) }",
                                             "influence { 0.25000 3 14 0.75000 3 14}",
                                             "dof { \"X\"  0  0  0",
                                             "unlimited { }",
                                             "}",
                                             "bone { \" bone 7\"",
                                             "length { 20 }",
                                             "influence { 0.25000 3 14 0.75000 3 14}",
                                             "dof { \"X\"  0  0  0",
                                             "unlimited { }",
                                             "}",
                                             "}",
                                             "}"};
  EXPECT_EQ(Written([&](WrittenInto& g) { WriteThread(thread, false, *g.OutputStream); }),
            expected);
  // Divisions of 1 make two bones, so numbers 6 and 7 are taken and 8 is the next one free.
  EXPECT_EQ(counter, 8);
}

TEST(ThreadChain, OtherDirChangesOnlyTheFirstOrientation) {
  std::int32_t counter = 0;
  Thread thread;
  thread.Init(3, -7, 0, counter);
  auto one = Written([&](WrittenInto& g) { WriteThread(thread, false, *g.OutputStream); });
  auto other = Written([&](WrittenInto& g) { WriteThread(thread, true, *g.OutputStream); });
  // Divisions of 3 make four bones of seven lines each, closing brace included, and the single
  // orientation line brings the total to 29.
  ASSERT_EQ(one.size(), 7u * 4 + 1);
  ASSERT_EQ(other.size(), one.size());
  EXPECT_EQ(other[2], "orientation { (0 0 0.70711 -0.70711) }");
  // With the one line expected to differ made equal, comparing the whole vectors shows that no
  // other line depends on the flag.
  one[2] = other[2];
  EXPECT_EQ(one, other);
  EXPECT_EQ(one[1], "length { -7 }");
}

TEST(ThreadChain, SingleBoneChainHasEightLines) {
  std::int32_t counter = 41;
  Thread thread;
  thread.Init(0, 20, 5, counter);
  const auto lines = Written([&](WrittenInto& g) { WriteThread(thread, false, *g.OutputStream); });
  EXPECT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front(), "bone { \" bone 41\"");
  EXPECT_EQ(counter, 42);
}

TEST(ThreadChain, NumbersContinueAcrossThreads) {
  std::int32_t counter = 0;
  std::vector<Thread> threads(3);
  for (Thread& thread : threads) {
    // Divisions of 5 take six numbers a thread, so the chains start at 0, 6 and 12 and leave the
    // counter at 18.
    thread.Init(5, 20, 5, counter);
  }
  EXPECT_EQ(threads[1].FirstBone(), 6);
  EXPECT_EQ(threads[2].FirstBone(), 12);
  EXPECT_EQ(counter, 18);
}

// The run fails a negative Thread Divisions before any thread exists; a caller that passes one
// all the same stops at the assertion, or without assertions gets a chain of no bones.
TEST(ThreadChainDeathTest, NegativeDivisionsAreTheCallersFault) {
  std::int32_t counter = 9;
  Thread thread;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH(thread.Init(-1, 20, 5, counter), "Divisions >= 0");
  // Holds in either build: with assertions Init ran in the child process and never touched this
  // counter, and without them a chain of no bones takes no number.
  EXPECT_EQ(counter, 9);
#ifdef NDEBUG  // the statement ran here rather than in a child that died
  EXPECT_EQ(ChainBoneCount(thread.Divisions()), 0);
  EXPECT_TRUE(
      Written([&](WrittenInto& g) { WriteThread(thread, false, *g.OutputStream); }).empty());
#endif
}

TEST(ThreadChain, LastNumberLeftIsAnOverflow) {
  // Two bones would move the counter to 2147483648, one past the largest 32-bit signed value.
  std::int32_t counter = 2147483646;
  Thread thread;
  EXPECT_RUN_ERROR(thread.Init(1, 20, 5, counter), ErrorKind::Overflow,
                   "no bone number is left after 2147483646 (overflow)");
}

TEST(SpineBody, WritesRootBindingAndSpineBones) {
  Spine spine;
  spine.Init(1, 20);
  std::vector<Thread> none;
  std::int32_t after = 0;
  const auto lines = Written([&](WrittenInto& g) {
    g.BoneCounter = 2;
    WriteOut(spine, none, *g.OutputStream, g.BoneCounter);
    after = g.BoneCounter;
  });
  // The weightedby lines run from 0 up to and including the counter's starting value, here 2. The
  // spine bones then take 2 and 3, which leaves 4.
  const std::vector<std::string> expected = {
      "bone { \"spine 2\" length { 20 } influence { 0.25000 3 20 0.75000 3 20}  namedobject { "
      "\"object01\"name { \"namedobject01\" } base { origin { (0 0 0) } } ",
      "weightedby { \" bone 0\" }",
      "weightedby { \" bone 1\" }",
      "weightedby { \" bone 2\" }",
      "} dof { \"X\"  0  0  0 unlimited { } }",
      "bone { \"spine 3\" length { 20 } dof { \"X\"  0  0  0 unlimited { } }",
      "}",
      "}",
      "}"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(after, 4);
}

TEST(SpineBody, NegativeDivisionsWriteOnlyTheFigureClose) {
  Spine spine;
  spine.Init(-1, 20);
  std::vector<Thread> threads(1);
  std::int32_t counter = 0;
  threads[0].Init(2, 20, 5, counter);
  std::int32_t after = -1;
  const auto lines = Written([&](WrittenInto& g) {
    g.BoneCounter = 3;
    WriteOut(spine, threads, *g.OutputStream, g.BoneCounter);
    after = g.BoneCounter;
  });
  // The thread is not written either, as there is no spine bone to hold it, and the counter stays
  // at 3.
  EXPECT_EQ(lines, std::vector<std::string>{"}"});
  EXPECT_EQ(after, 3);
}

// The first bone line of every chain written, in document order, with its orientation.
std::vector<std::string> ChainStarts(const std::vector<std::string>& lines) {
  std::vector<std::string> starts;
  // Adding to the index rather than subtracting from the size keeps the unsigned bound from
  // wrapping on documents of fewer than two lines.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i + 2].starts_with("orientation")) {
      // The minus sign before the first 0.70711 tells the two directions apart: F is what
      // WriteThread writes for false, T for true.
      starts.push_back(lines[i] +
                       (lines[i + 2].find("-0.70711 -") != std::string::npos ? " F" : " T"));
    }
  }
  return starts;
}

TEST(SpineBody, PlacesThreadsUnderTheirSpineBonesInOrder) {
  Spine spine;
  spine.Init(2, 20);
  std::vector<Thread> threads(7);
  std::int32_t counter = 0;
  // The spine has bones 0 to 2, so the thread attached to 5 has no place and bone 5 is missing
  // from the expected chains. At each spine bone the first thread is written as F and those after
  // it as T, as bones 0, 1 and 6 show.
  const std::int32_t attached[] = {1, 1, 0, 2, 2, 5, 1};
  for (std::size_t j = 0; j < threads.size(); ++j) {
    threads[j].Init(0, 20, 5, counter);  // thread j is bone j
    threads[j].AttachedTo = attached[j];
  }
  const auto lines = Written([&](WrittenInto& g) {
    g.BoneCounter = counter;
    WriteOut(spine, threads, *g.OutputStream, g.BoneCounter);
  });
  const std::vector<std::string> expected = {"bone { \" bone 2\" F", "bone { \" bone 0\" F",
                                             "bone { \" bone 1\" T", "bone { \" bone 6\" T",
                                             "bone { \" bone 3\" F", "bone { \" bone 4\" T"};
  EXPECT_EQ(ChainStarts(lines), expected);
  // Each chain follows its spine bone's line: the root dof line, spine 8, spine 9.
  std::vector<std::string> owners;
  std::string owner;
  // The root's own line also starts as a spine bone, but its dof line comes before its threads and
  // renames the owner to root.
  for (const auto& line : lines) {
    if (line.starts_with("} dof")) {
      owner = "root";
    } else if (line.starts_with("bone { \"spine ")) {
      // Sixteen characters reach the closing quote only while the spine number has one digit, as 7
      // to 9 do here.
      owner = line.substr(0, 16);
    } else if (line.starts_with("bone { \" bone ")) {
      owners.push_back(owner);
    }
  }
  EXPECT_EQ(owners, (std::vector<std::string>{"root", "bone { \"spine 8\"", "bone { \"spine 8\"",
                                              "bone { \"spine 8\"", "bone { \"spine 9\"",
                                              "bone { \"spine 9\""}));
}

TEST(SpineBody, WeightLinesPastSixteenBits) {
  Spine spine;
  spine.Init(0, 20);
  std::vector<Thread> none;
  const auto lines = Written([&](WrittenInto& g) {
    g.BoneCounter = 40000;
    WriteOut(spine, none, *g.OutputStream, g.BoneCounter);
  });
  // One root line, weight lines for 0 to 40000, the dof line and two closing braces. Bone n is
  // therefore at index n + 1.
  ASSERT_EQ(lines.size(), 1u + 40001 + 1 + 2);
  EXPECT_EQ(lines[40001], "weightedby { \" bone 40000\" }");
}

}  // namespace
}  // namespace wakegen
