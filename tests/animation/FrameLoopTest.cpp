#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "animation/FrameLoop.h"
#include "generator/WakeModel.h"
#include "scene/WakeScene.h"
#include "skeleton/Thread.h"
#include "support/ScriptedHost.h"

// The loop: the frame count as the period of an endless train of waves.

namespace wakegen {
namespace {

using test::ScriptedHost;
using test::WakeTexts;

// The largest difference the seam's key may make: it is rounded to 1/kAngleSteps degree.
constexpr double kSeamRounding = 0.5 / kAngleSteps + 1e-9;

// The angle of the endless train at frame t: the wave that ran once (`once`, all its keys)
// repeated every `period` frames, each copy joined to the next by a straight line.
double EndlessAngle(const BoneKeys& once, double t, double period) {
  if (once.empty()) {
    return 0;
  }
  const AngleKey first = once[0];
  const AngleKey last = once[once.size() - 1];
  const double u = first.Frame + std::fmod(std::fmod(t - first.Frame, period) + period, period);
  if (u <= last.Frame) {
    return once.AngleAt(u);
  }
  const double t01 = (u - last.Frame) / (first.Frame + period - last.Frame);
  return last.Degrees + t01 * (first.Degrees - last.Degrees);
}

struct LoopCase {
  const char* Name;
  WakeTexts Texts;  // Frames is the period
};

class LoopTest : public testing::TestWithParam<LoopCase> {
 protected:
  WakeScene Model(bool loop, std::optional<std::int32_t> frames) const {
    ScriptedHost host;
    host.Set(GetParam().Texts);
    host.Looped = loop;
    return BuildWakeModel(host.Request(), 0, frames);
  }
  std::int32_t Period() const { return std::stoi(GetParam().Texts.Frames); }
};

// A looping player shows no seam: the last frame's pose is the first one's, at every bone.
TEST_P(LoopTest, LastPoseIsTheFirst) {
  const WakeScene looped = Model(true, Period());
  const std::vector<BonePose> first = looped.WorldPose(0);
  const std::vector<BonePose> last = looped.WorldPose(Period());
  ASSERT_EQ(first.size(), last.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(looped.AngleAt(i, 0), looped.AngleAt(i, Period()));
    for (const auto& [a, b] :
         {std::pair{first[i].Origin, last[i].Origin}, std::pair{first[i].Tip, last[i].Tip}}) {
      EXPECT_EQ(a.X, b.X);
      EXPECT_EQ(a.Y, b.Y);
      EXPECT_EQ(a.Z, b.Z);
    }
  }
}

// Every pair the array can start runs a wave, and each thread's wave has the shape it has when
// it runs once: its keys, taken around the period, are all there, and between them the angle at
// every frame is that of the endless train of such waves.
TEST_P(LoopTest, EveryThreadCarriesTheWaveItRunsOnce) {
  const WakeScene looped = Model(true, Period());
  const WakeScene once = Model(false, std::nullopt);  // every wave runs its whole chain
  const auto& threads = looped.Threads();
  const auto started =
      static_cast<std::size_t>(2 * PairsThatCanStart(static_cast<std::int64_t>(threads.size())));
  const double period = Period();
  for (std::size_t t = 0; t < threads.size(); ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(threads[t].WaveRunning, t < started);
    for (std::size_t link = 0; link < threads[t].BoneCount(); ++link) {
      SCOPED_TRACE("link " + std::to_string(link));
      const BoneKeys loopKeys = looped.ThreadKeys(t, link);
      const BoneKeys onceKeys = once.ThreadKeys(t, link);
      std::map<std::int32_t, double> byFrame;
      for (std::size_t k = 0; k < loopKeys.size(); ++k) {
        ASSERT_GE(loopKeys[k].Frame, k == 0 ? 0 : loopKeys[k - 1].Frame + 1);
        ASSERT_LE(loopKeys[k].Frame, Period());
        byFrame[loopKeys[k].Frame] = loopKeys[k].Degrees;
      }
      for (std::size_t k = 0; k < onceKeys.size(); ++k) {
        const std::int32_t frame = onceKeys[k].Frame % Period();
        ASSERT_TRUE(byFrame.contains(frame)) << "no key at frame " << frame;
        EXPECT_EQ(byFrame[frame], onceKeys[k].Degrees) << "at frame " << frame;
      }
      for (double frame = 0; frame <= period; frame += 0.5) {
        EXPECT_NEAR(loopKeys.AngleAt(frame), EndlessAngle(onceKeys, frame, period), kSeamRounding)
            << "at frame " << frame;
      }
    }
  }
}

// Texts: spine divisions, spine length (the thread count), thread divisions, thread length,
// speed, and the period as the frame count.
const LoopCase kLoops[] = {
    {"LeastPeriodOfTheDefaults", {"", "15", "20", "5", "20", "5", "21"}},
    {"LongerPeriod", {"", "15", "20", "5", "20", "5", "50"}},
    {"SpeedOne", {"", "1", "2", "5", "20", "1", "7"}},
    {"PairsStartingOverSeveralPeriods", {"", "15", "20", "5", "20", "3", "13"}},
    {"SpeedZero", {"", "3", "3", "4", "20", "0", "4"}},
    {"NegativeSpeed", {"", "3", "3", "5", "20", "-2", "9"}},
    {"OneDivisionAPeriodOfOneFrame", {"", "2", "3", "1", "20", "2", "1"}},
    {"LongChainSlowWave", {"", "4", "5", "30", "10", "2", "70"}},
    {"ChainsWithoutKeys", {"", "4", "5", "0", "10", "2", "3"}},
};

INSTANTIATE_TEST_SUITE_P(Loops, LoopTest, testing::ValuesIn(kLoops),
                         [](const testing::TestParamInfo<LoopCase>& param) {
                           return param.param.Name;
                         });

struct ShortPeriod {
  const char* Name;
  WakeTexts Texts;
  const char* Least;
};

class ShortPeriodTest : public testing::TestWithParam<ShortPeriod> {};

// A period that cannot hold one wave's run down a chain is refused before anything is written,
// with the least period it could have.
TEST_P(ShortPeriodTest, IsRefusedWithTheLeastPeriod) {
  const ShortPeriod& row = GetParam();
  ScriptedHost host;
  host.Set(row.Texts);
  host.Looped = true;
  SessionState session;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_EQ(host.Failures[0], std::string("the frame count: \"") + row.Texts.Frames +
                                  "\" is too short for a loop: one wave takes " + row.Least +
                                  " frames to run down the longest thread, so a loop needs at "
                                  "least " +
                                  row.Least + " frames (subscript out of range)");
  EXPECT_TRUE(host.Disk->Files.empty());
  EXPECT_EQ(session.BoneCounter, 0);
}

const ShortPeriod kShortPeriods[] = {
    {"OneFrameShortAtTheDefaults", {"", "15", "20", "5", "20", "5", "20"}, "21"},
    {"ZeroFrames", {"", "15", "20", "5", "20", "5", "0"}, "21"},
    {"NegativeFrames", {"", "15", "20", "5", "20", "5", "-3"}, "21"},
    {"LongChain", {"", "4", "5", "30", "10", "2", "58"}, "59"},
    {"SpeedZeroStepsEveryFrame", {"", "4", "5", "30", "10", "0", "29"}, "30"},
    {"NoPairStillNeedsAFrame", {"", "4", "0.5", "5", "10", "5", "0"}, "1"},
};

INSTANTIATE_TEST_SUITE_P(Loops, ShortPeriodTest, testing::ValuesIn(kShortPeriods),
                         [](const testing::TestParamInfo<ShortPeriod>& param) {
                           return param.param.Name;
                         });

// The .an8 document of a loop: every track's angle at the last frame is its angle at frame 0,
// read from the written keys, and a period of exactly the least length is written.
TEST(LoopDocument, EveryTrackEndsWhereItBegins) {
  ScriptedHost host;
  host.Set({"", "15", "20", "5", "20", "3", "13"});
  host.Looped = true;
  SessionState session;
  const std::vector<std::string> lines = test::Lines(test::Generate(host, session));
  const std::string head = "jointangle { \" bone ";
  std::size_t tracks = 0;
  std::size_t seams = 0;
  for (const std::string& line : lines) {
    if (!line.starts_with(head)) {
      continue;
    }
    SCOPED_TRACE(line);
    ++tracks;
    std::vector<std::pair<double, double>> keys;
    for (auto at = line.find("floatkey { "); at != std::string::npos;
         at = line.find("floatkey { ", at + 1)) {
      std::size_t used = 0;
      const std::string rest = line.substr(at + 11);
      const double frame = std::stod(rest, &used);
      keys.emplace_back(frame, std::stod(rest.substr(used)));
    }
    if (keys.empty()) {
      continue;
    }
    // Before the first key its value, after the last key its value.
    const auto angleAt = [&](double frame) {
      if (frame <= keys.front().first) {
        return keys.front().second;
      }
      for (std::size_t k = 1; k < keys.size(); ++k) {
        if (frame < keys[k].first) {
          const double t = (frame - keys[k - 1].first) / (keys[k].first - keys[k - 1].first);
          return keys[k - 1].second + t * (keys[k].second - keys[k - 1].second);
        }
      }
      return keys.back().second;
    };
    EXPECT_EQ(angleAt(0), angleAt(13));
    EXPECT_LE(keys.back().first, 13);
    seams += keys.back().first == 13 ? 1U : 0U;
  }
  EXPECT_EQ(tracks, 20u * 2 * 6);  // 41 threads: 20 pairs of chains of 6 bones
  EXPECT_GT(seams, 0u);            // the case has waves crossing the period's end
}

}  // namespace
}  // namespace wakegen
