/*
 * Checks the wave keys of generated wakes from two sides. The worked examples run the whole
 * generator through a scripted host and compare single track lines of the document. The schedule
 * tests skip the host: they build threads, run a frame loop over them and compare the written
 * tracks, so RunFrames is held to RunFramesPlain. The last tests cover huge frame counts and the
 * number of pairs that start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "an8/Sequence.h"
#include "animation/FrameLoop.h"
#include "generator/WakeBuild.h"
#include "platform/MemoryFileSystem.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;

// Cuts off all before the sequence, so index 0 is its header and index n + 1 is the track of bone
// n. A document without a sequence gives an empty vector.
std::vector<std::string> SequenceOf(const std::string& document) {
  std::vector<std::string> lines = Lines(document);
  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("sequence {");
  });
  return std::vector<std::string>(header, lines.end());
}

// Spine length 2 gives threads 0 to 4, and 5 divisions give each thread six bones. Fields not set
// here keep the defaults from the host's constructor.
test::ScriptedHost WorkedExample(const char* speed, const char* frames) {
  test::ScriptedHost host;
  host.Set(Field::SpineLength, "2");
  host.Set(Field::ThrDiv, "5");
  host.Set(Field::Speed, speed);
  host.Frames = frames;
  return host;
}

TEST(Waves, WorkedExampleAtSpeedOne) {
  auto host = WorkedExample("1", "10");
  SessionState session;
  const auto sequence = SequenceOf(test::Generate(host, session));
  // Header, two pairs of six tracks (thread 4 never starts), final line.
  ASSERT_EQ(sequence.size(), 1u + 4 * 6 + 1);
  EXPECT_EQ(sequence[1], "jointangle { \" bone 0\" \"X\" track { floatkey { 2 0 \"?\"}}}");
  EXPECT_EQ(sequence[4],
            "jointangle { \" bone 3\" \"X\" track { floatkey { 2 20 \"?\"} floatkey { 3 -40 "
            "\"?\"} floatkey { 4 20 \"?\"} floatkey { 5 0 \"?\"}}}");
  // The last bone of a chain gets no key but still takes a line, which is why a thread counts six
  // tracks.
  EXPECT_EQ(sequence[6], "jointangle { \" bone 5\" \"X\" track {}}");
  // Thread 1 has thread 0's keys; thread 2 the same one frame later.
  EXPECT_EQ(sequence[10],
            "jointangle { \" bone 9\" \"X\" track { floatkey { 2 20 \"?\"} floatkey "
            "{ 3 -40 \"?\"} floatkey { 4 20 \"?\"} floatkey { 5 0 \"?\"}}}");
  EXPECT_EQ(sequence[13], "jointangle { \" bone 12\" \"X\" track { floatkey { 3 0 \"?\"}}}");
  EXPECT_EQ(sequence[16],
            "jointangle { \" bone 15\" \"X\" track { floatkey { 3 20 \"?\"} floatkey { 4 -40 "
            "\"?\"} floatkey { 5 20 \"?\"} floatkey { 6 0 \"?\"}}}");
}

// The first keys come one frame after the start at frame 3, and the following ones 3 frames apart:
// 4, 7, 10, 13, 16.
TEST(Waves, WorkedExampleAtSpeedThree) {
  auto host = WorkedExample("3", "20");
  SessionState session;
  const auto sequence = SequenceOf(test::Generate(host, session));
  EXPECT_EQ(sequence[5],
            "jointangle { \" bone 4\" \"X\" track { floatkey { 4 0 \"?\"} floatkey { 7 20 \"?\"} "
            "floatkey { 10 -40 \"?\"} floatkey { 13 20 \"?\"} floatkey { 16 0 \"?\"}}}");
}

// The sequence tracks that a frame loop leaves in the threads of a wake.
std::string TracksAfter(void (*loop)(std::vector<Thread>&, std::int32_t, std::int32_t),
                        std::int32_t ThreadCount, std::int32_t divisions, std::int32_t frames,
                        std::int32_t speed) {
  // Starts at 0 on each call, so that both loops number their bones alike and their texts can be
  // compared.
  std::int32_t counter = 0;
  std::vector<Thread> threads = BuildThreads(ThreadCount, {divisions, 20, speed}, counter);
  loop(threads, frames, speed);
  auto disk = std::make_shared<MemoryDisk>();
  MemoryFileSystem files(disk);
  auto out = files.CreateTextFile("tracks");
  WriteTracks(threads, *out);
  out->Close();
  return disk->Files.at("tracks");
}

struct Schedule {
  const char* Name;
  // Threads start in pairs, ThreadCount / 2 at most: 5 gives two pairs, so 4 * 6 = 24 track lines.
  std::int32_t ThreadCount;
  std::int32_t Divisions;
  std::int32_t Frames;
  // With a positive speed, pair p starts in frame Speed + p. For 7 frames at speed 5, pairs start
  // in frames 5, 6 and 7, and only the first two reach their first keys.
  std::int32_t Speed;
  std::size_t TrackLines;  // lines the tracks of the started threads make
  std::size_t Keys;        // floatkeys in all of them
};

class ScheduleTest : public testing::TestWithParam<Schedule> {};

TEST_P(ScheduleTest, FastLoopWritesWhatThePlainLoopWrites) {
  const Schedule& s = GetParam();
  const std::string plain =
      TracksAfter(RunFramesPlain, s.ThreadCount, s.Divisions, s.Frames, s.Speed);
  const std::string fast = TracksAfter(RunFrames, s.ThreadCount, s.Divisions, s.Frames, s.Speed);
  EXPECT_EQ(fast, plain);
  const auto lines = Lines(plain);
  // The counts catch a mistake that both loops share, which the comparison above would let
  // through.
  EXPECT_EQ(lines.size(), s.TrackLines);
  std::size_t keys = 0;
  for (const auto& line : lines) {
    for (auto at = line.find("floatkey"); at != std::string::npos;
         at = line.find("floatkey", at + 1)) {
      ++keys;
    }
  }
  EXPECT_EQ(keys, s.Keys);
}

// A chain of D divisions that the bump passes completely gets 5D - 10 keys (D >= 4).
const Schedule kSchedules[] = {
    {"NegativeFrames", 4, 5, -3, 1, 0, 0},
    {"SpeedAboveFrames", 4, 5, 4, 5, 0, 0},
    {"FrameZeroSpeedZero", 4, 5, 0, 0, 12, 0},
    {"PairStartsInLastFrame", 4, 5, 3, 3, 12, 0},
    {"FirstStepOnly", 4, 5, 4, 3, 24, 2 * 5},
    {"SpeedMinusOneEveryFrame", 4, 5, 3, -1, 24, 2 * (5 + 4 + 3) + 2 * (5 + 4)},
    {"SpeedZeroPastTheEnd", 5, 5, 100, 0, 24, 4 * 15},
    {"SpeedOnePastTheEnd", 4, 5, 100, 1, 24, 4 * 15},
    {"SpeedThreePastTheEnd", 6, 8, 1000, 3, 6 * 9, 6 * 30},
    {"OddThreadCountLastPairIdle", 3, 5, 100, 1, 12, 2 * 15},
    {"ThreadCountOneNoPair", 1, 5, 100, 0, 0, 0},
    {"ThreadCountZeroNoPair", 0, 5, 100, 0, 0, 0},
    {"ChainWithoutDivisions", 4, 0, 100, 1, 4, 0},
    {"ShortChain", 2, 2, 100, 1, 6, 2 * 3},
    {"MoreFramesThanPairs", 40, 5, 7, 5, 2 * 3 * 6, 2 * 5 + 2 * 5},
};

INSTANTIATE_TEST_SUITE_P(Frames, ScheduleTest, testing::ValuesIn(kSchedules),
                         [](const testing::TestParamInfo<Schedule>& param) {
                           // GoogleTest makes this part of the test's name, so each Name must be
                           // unique and hold only letters and digits.
                           return param.param.Name;
                         });

TEST(Waves, FramesAfterTheLastKeyChangeNothing) {
  // The 20th pair starts in frame 20 and sets its last key in frame 25, so both counts lie past
  // the end.
  EXPECT_EQ(TracksAfter(RunFrames, 40, 5, 2147483647, 1), TracksAfter(RunFrames, 40, 5, 1000, 1));
  EXPECT_EQ(TracksAfter(RunFrames, 4, 5, 2147483647, 2147483647),
            TracksAfter(RunFramesPlain, 4, 5, 0, 0));  // one pair starts, in the last frame
}

TEST(Waves, ScheduleCountsThePairsThatStart) {
  // The first argument is the number of threads, one more than ThreadCount: 41 threads make 20
  // pairs and leave one over.
  EXPECT_EQ(ScheduleWaves(41, 1000, 5).Pairs, 20);
  EXPECT_EQ(ScheduleWaves(41, 7, 5).Pairs, 3);
  EXPECT_EQ(ScheduleWaves(6, 1000, 0).Pairs, 2);  // ThreadCount 5: threads 4-5 never start
  EXPECT_EQ(ScheduleWaves(1, 1000, 0).Pairs, 0);
  // A negative speed starts the first pair in frame 0. The smallest int is written as a difference
  // because 2147483648 does not fit an int.
  EXPECT_EQ(ScheduleWaves(41, 2147483647, -2147483647 - 1).FirstStart, 0);
}

}  // namespace
}  // namespace wakegen
