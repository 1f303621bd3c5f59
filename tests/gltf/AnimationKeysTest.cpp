#include <gtest/gtest.h>

#include <cstdint>

#include "gltf/AnimationKeys.h"
#include "output/RunError.h"
#include "scene/BoneKeys.h"
#include "skeleton/Track.h"
#include "support/ExpectRunError.h"

namespace wakegen {
namespace {

// A track with keys at `frames`, the k-th key's angle k + 1 degrees.
BoneKeys KeysAt(std::initializer_list<std::int32_t> frames) {
  Track track;
  for (const std::int32_t frame : frames) {
    track.Frames[track.Count] = frame;
    track.Angles[track.Count] = (track.Count + 1) * kAngleSteps;
    ++track.Count;
  }
  return BoneKeys(track);
}

struct EndCase {
  const char* Name;
  std::int32_t LastKey;
  std::int32_t FrameCount;
  bool Held;
};

class ChannelEndTest : public testing::TestWithParam<EndCase> {};

// The last key against the frame count, on either side of it: a key at the clip's end is added
// (to the times and the values alike) only where the last key lies before it.
TEST_P(ChannelEndTest, TheKeyAtTheEndIsAddedOnlyBeforeIt) {
  const EndCase& row = GetParam();
  const ChannelKeys keys(KeysAt({row.LastKey - 10, row.LastKey - 5, row.LastKey}), row.FrameCount);
  EXPECT_EQ(keys.HeldToTheEnd(), row.Held);
  ASSERT_EQ(keys.size(), row.Held ? 4U : 3U);
  EXPECT_EQ(keys.FirstFrame(), row.LastKey - 10);
  EXPECT_EQ(keys.EndFrame(), row.Held ? row.FrameCount : row.LastKey);
  const AngleKey end = keys[keys.size() - 1];
  EXPECT_EQ(end.Frame, keys.EndFrame());
  EXPECT_EQ(end.Degrees, 3.0);  // the last key's value, held
  for (std::size_t k = 1; k < keys.size(); ++k) {
    EXPECT_LT(keys[k - 1].Frame, keys[k].Frame);
  }
}

const EndCase kEnds[] = {
    {"LastKeyWellBefore", 20, 30, true},
    {"LastKeyOneBefore", 29, 30, true},
    {"LastKeyOnTheLastFrame", 30, 30, false},
    {"FrameCountShorterThanTheKeys", 30, 29, false},
};
INSTANTIATE_TEST_SUITE_P(Table, ChannelEndTest, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<EndCase>& param) {
                           return param.param.Name;
                         });

struct TimesCase {
  const char* Name;
  std::int32_t LastKey;
  std::int32_t FrameCount;
  std::int32_t FramesPerSecond;
  bool Refused;
};

class KeyTimesTest : public testing::TestWithParam<TimesCase> {};

// Frames a float's 24 bits still keep apart, and the first ones it no longer does: at 1 fps
// from 2^24 on, at 24 fps where a key time's step grows past a frame.
TEST_P(KeyTimesTest, TimesAFloatCannotKeepApartAreRefused) {
  const TimesCase& row = GetParam();
  const ChannelKeys keys(KeysAt({0, row.LastKey}), row.FrameCount);
  if (!row.Refused) {
    EXPECT_NO_THROW(CheckKeyTimesIncrease(keys, row.FramesPerSecond));
    return;
  }
  EXPECT_RUN_ERROR(CheckKeyTimesIncrease(keys, row.FramesPerSecond), ErrorKind::TooLarge,
                   "a frame count of " + std::to_string(row.FrameCount) +
                       " is too large for a glTF document at " +
                       std::to_string(row.FramesPerSecond) +
                       " fps: its key times cannot tell frame " + std::to_string(row.LastKey) +
                       " from frame " + std::to_string(row.FrameCount) + " (too large)");
}

const TimesCase kTimes[] = {
    {"SmallFrames", 29, 30, 24, false},
    {"OneFpsBelowTwoToThe24", 16777215, 16777216, 1, false},
    {"OneFpsPastTwoToThe24", 16777216, 16777217, 1, true},
    {"OneFpsTwoApartPastTwoToThe24", 16777216, 16777218, 1, false},
    {"At24FpsOneApartNearFiftyMillion", 50000015, 50000016, 24, true},
    {"At24FpsSixApartNearFiftyMillion", 50000010, 50000016, 24, false},
    {"LastKeyOnTheLastFrame", 50000016, 50000016, 24, false},
};
INSTANTIATE_TEST_SUITE_P(Table, KeyTimesTest, testing::ValuesIn(kTimes),
                         [](const testing::TestParamInfo<TimesCase>& param) {
                           return param.param.Name;
                         });

}  // namespace
}  // namespace wakegen
