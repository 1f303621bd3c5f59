#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "generator/WakeModel.h"
#include "gltf/AnimationKeys.h"
#include "output/RunError.h"
#include "scene/BoneKeys.h"
#include "skeleton/Track.h"
#include "support/ExpectRunError.h"
#include "support/ScriptedHost.h"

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

struct SharingCase {
  const char* Name;
  const char* SpineDivisions;
  const char* SpineLength;
  const char* ThreadDivisions;
  const char* Speed;
};

class KeySharingTest : public testing::TestWithParam<SharingCase> {};

// Each bone's sampler names lists of its own keys; the keys shared in runs of bones on several
// threads are those shared in one: every list and sampler in the same place, each bone's sampler
// the same. The wakes have fewer bones than two runs take (8192 each at the least), a few more,
// and many runs' worth (a run boundary inside a long chain, too).
TEST_P(KeySharingTest, RunsSharedBesideEachOtherJoinAsOne) {
  const SharingCase& row = GetParam();
  test::ScriptedHost host;
  host.Set(Field::SpineDivs, row.SpineDivisions);
  host.Set(Field::SpineLength, row.SpineLength);
  host.Set(Field::ThrDiv, row.ThreadDivisions);
  host.Set(Field::Speed, row.Speed);
  const WakeScene scene = BuildWakeModel(host.Request(), 0, 300);
  const SharedKeys one = ShareKeys(scene, 1);
  // In one run: each keyed bone's sampler names lists of its very keys, and the key counts are
  // those of the lists.
  std::uint64_t inputKeys = 0;
  std::uint64_t outputKeys = 0;
  for (const std::uint32_t bone : one.InputBones) {
    inputKeys += ChannelKeys(scene, bone).size();
  }
  for (const std::uint32_t bone : one.OutputBones) {
    outputKeys += ChannelKeys(scene, bone).size();
  }
  EXPECT_EQ(one.InputKeys, inputKeys);
  EXPECT_EQ(one.OutputKeys, outputKeys);
  std::size_t misnamed = 0;
  for (std::size_t bone = 0; bone < scene.BoneCount(); ++bone) {
    if (!one.Keyed(bone)) {
      continue;
    }
    const SharedKeys::Sampler sampler = one.Samplers[one.SamplerOf[bone]];
    const ChannelKeys keys(scene, bone);
    const ChannelKeys times(scene, one.InputBones[sampler.Input]);
    const ChannelKeys angles(scene, one.OutputBones[sampler.Output]);
    bool same = keys.size() == times.size() && keys.size() == angles.size();
    for (std::size_t k = 0; same && k < keys.size(); ++k) {
      same = keys[k].Frame == times[k].Frame && keys[k].Degrees == angles[k].Degrees;
    }
    misnamed += same ? 0U : 1U;
  }
  EXPECT_EQ(misnamed, 0U);
  const auto samplers = [](const SharedKeys& keys) {
    std::vector<std::uint32_t> pairs;
    for (const SharedKeys::Sampler& sampler : keys.Samplers) {
      pairs.push_back(sampler.Input);
      pairs.push_back(sampler.Output);
    }
    return pairs;
  };
  for (const std::size_t threads : {2U, 3U, 7U, 64U}) {
    SCOPED_TRACE(threads);
    const SharedKeys many = ShareKeys(scene, threads);
    EXPECT_EQ(many.Channels, one.Channels);
    EXPECT_EQ(many.FirstKeyedBone, one.FirstKeyedBone);
    EXPECT_EQ(many.InputKeys, one.InputKeys);
    EXPECT_EQ(many.OutputKeys, one.OutputKeys);
    EXPECT_EQ(many.InputBones, one.InputBones);
    EXPECT_EQ(many.OutputBones, one.OutputBones);
    EXPECT_EQ(samplers(many), samplers(one));
    std::size_t differing = 0;
    for (std::size_t bone = 0; bone < scene.BoneCount(); ++bone) {
      differing += many.SamplerOf[bone] != one.SamplerOf[bone] ? 1U : 0U;
    }
    EXPECT_EQ(differing, 0U);
  }
}

const SharingCase kSharing[] = {
    {"FewerBonesThanTwoRuns", "15", "20", "300", "5"},
    {"JustPastTwoRuns", "10", "40", "203", "1"},
    {"ManyRuns", "100", "100", "300", "1"},
    {"OneLongChain", "0", "0", "70000", "3"},
};
INSTANTIATE_TEST_SUITE_P(Table, KeySharingTest, testing::ValuesIn(kSharing),
                         [](const testing::TestParamInfo<SharingCase>& param) {
                           return param.param.Name;
                         });

}  // namespace
}  // namespace wakegen
