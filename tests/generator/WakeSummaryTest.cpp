#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "generator/GenerationRun.h"
#include "generator/WakeModel.h"
#include "generator/WakeSummary.h"
#include "output/RunError.h"
#include "support/ExpectRunError.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;
using test::ScriptedHost;

TEST(Summary, DescribesTheDefaultWake) {
  ScriptedHost host;
  const WakeSummary summary = Summarize(host.Request(), 0);
  EXPECT_EQ(SummaryText(summary),
            "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; "
            "last key at frame 45");
  EXPECT_TRUE(host.Prompts.empty());
  EXPECT_TRUE(host.Disk->Files.empty());
  ASSERT_EQ(summary.ChainsUnder.size(), 16u);
  EXPECT_EQ(summary.ChainsUnder[0], 1);  // thread 40, unpaired
  EXPECT_EQ(summary.ChainsUnder[15], 2);
}

// With Loop the line also says the shortest period a loop of the wake takes: one wave's run down
// a thread (1 + 4 steps of 5 frames for the defaults); a wake without waves has none.
TEST(Summary, WithLoopSaysTheLeastPeriod) {
  ScriptedHost host;
  host.Looped = true;
  EXPECT_EQ(SummaryText(Summarize(host.Request(), 0)),
            "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; "
            "last key at frame 45; a loop needs at least 21 frames");
  host.SetFields({"15", "0.25", "5", "20", "5"});
  EXPECT_EQ(Summarize(host.Request(), 0).LeastLoopPeriod, std::nullopt);
}

struct Texts {
  const char* Name;
  ScriptedHost::FieldLiterals Fields;
};

// A host with the row's texts typed into the fields.
class SummaryAgreesTest : public testing::TestWithParam<Texts> {
 protected:
  void SetUp() override { host.SetFields(GetParam().Fields); }
  ScriptedHost host;
};

// The summary against a document generated with frames enough for every wave.
TEST_P(SummaryAgreesTest, WithTheDocument) {
  host.Frames = "2147483647";
  SessionState session;
  session.BoneCounter = 10;
  const WakeSummary summary = Summarize(host.Request(), session.BoneCounter);
  const auto lines = Lines(test::Generate(host, session));
  ASSERT_FALSE(lines.empty());

  std::int64_t chains = 0;
  std::int64_t lastKey = -1;
  for (const auto& line : lines) {
    chains += line.starts_with("orientation") ? 1 : 0;
    for (auto at = line.find("floatkey { "); at != std::string::npos;
         at = line.find("floatkey { ", at + 1)) {
      lastKey = std::max<std::int64_t>(lastKey, std::stoll(line.substr(at + 11)));
    }
  }
  EXPECT_EQ(chains, summary.Placed);
  EXPECT_EQ(session.BoneCounter - 10, summary.Bones);
  EXPECT_EQ(lastKey, summary.LastKeyFrame.value_or(-1));
  std::int64_t drawn = 0;
  for (const auto n : summary.ChainsUnder) {
    drawn += n;
  }
  EXPECT_EQ(drawn, summary.Placed);
}

// Each track's keys in a document: the bone's name, then each key's frame and angle text.
std::map<std::string, std::set<std::pair<std::int64_t, std::string>>> TrackKeys(
    const std::string& document) {
  std::map<std::string, std::set<std::pair<std::int64_t, std::string>>> tracks;
  constexpr std::string_view kTrack = "jointangle { \"";
  constexpr std::string_view kKey = "floatkey { ";
  for (auto at = document.find(kTrack); at != std::string::npos; at = document.find(kTrack, at)) {
    const auto nameEnd = document.find('"', at + kTrack.size());
    const std::string bone = document.substr(at + kTrack.size(), nameEnd - at - kTrack.size());
    const auto lineEnd = document.find('\n', nameEnd);
    auto& keys = tracks[bone];
    for (auto key = document.find(kKey, nameEnd); key < lineEnd; key = document.find(kKey, key)) {
      key += kKey.size();
      const auto space = document.find(' ', key);
      const auto angleEnd = document.find(' ', space + 1);
      keys.emplace(std::stoll(document.substr(key, space - key)),
                   document.substr(space + 1, angleEnd - space - 1));
    }
    at = lineEnd;
  }
  return tracks;
}

// Texts: spine divisions, spine length, thread divisions, thread length, speed.
const Texts kTexts[] = {
    {"Defaults", {"15", "20", "5", "20", "5"}},
    {"MorePairsThanSpineBones", {"3", "10", "7", "20", "1"}},
    {"MoreSpineBonesThanPairs", {"30", "4", "2", "20", "0"}},
    {"OddThreadCount", {"5", "2.5", "3", "20", "2"}},
    {"OneThread", {"4", "0.25", "6", "20", "1"}},
    {"NoSpine", {"-1", "3", "4", "20", "3"}},
    {"SingleBoneChains", {"2", "3", "0", "20", "1"}},
    {"NegativeSpeed", {"6", "5", "9", "20", "-7"}},
    {"SlowWaves", {"2", "2", "40", "20", "1000"}},
};

// The keys a frame count keeps against the keys of documents written with it; frame counts
// that stop waves in their first frames, in the middle and past the last key.
TEST_P(SummaryAgreesTest, OnTheKeysAFrameCountKeeps) {
  const WakeSummary summary = Summarize(host.Request(), 0);
  for (const std::int32_t frames : {-1, 0, 1, 3, 6, 7, 12, 30, 1000, 2147483647}) {
    SCOPED_TRACE(frames);
    host.Frames = std::to_string(frames);
    SessionState session;
    const std::string document = test::Generate(host, session);
    std::int64_t keys = 0;
    for (auto at = document.find("floatkey { "); at != std::string::npos;
         at = document.find("floatkey { ", at + 1)) {
      ++keys;
    }
    EXPECT_EQ(KeysWithin(summary, frames), keys);
  }
  EXPECT_EQ(AllKeys(summary), KeysWithin(summary, 2147483647));
}

// A loop keeps every key the waves set, so the summary says it cuts none off: every key of the
// wake run to its end is in the loop's document, at its frame taken around the period, for
// every period from the least a loop takes to a few past the last key. (The loop's document
// holds more: the keys that carry a wave on around the seam.)
TEST_P(SummaryAgreesTest, OnTheKeysALoopKeeps) {
  const WakeSummary summary = Summarize(host.Request(), 0);
  host.Frames = "2147483647";
  SessionState wholeRun;
  const auto whole = TrackKeys(test::Generate(host, wholeRun));
  host.Looped = true;
  const WakeSummary looped = Summarize(host.Request(), 0);
  if (!looped.LeastLoopPeriod.has_value()) {
    // No pair starts a wave, so there is nothing to loop and no key to keep.
    EXPECT_EQ(AllKeys(summary), 0);
    return;
  }
  const std::int64_t last = std::min<std::int64_t>(summary.LastKeyFrame.value_or(0), 200);
  for (std::int64_t period = *looped.LeastLoopPeriod; period <= last + 3; ++period) {
    SCOPED_TRACE(period);
    host.Frames = std::to_string(period);
    SessionState session;
    const auto loop = TrackKeys(test::Generate(host, session));
    std::int64_t kept = 0;
    for (const auto& [bone, keys] : whole) {
      for (const auto& [frame, angle] : keys) {
        kept += loop.contains(bone) && loop.at(bone).contains({frame % period, angle}) ? 1 : 0;
      }
    }
    EXPECT_EQ(kept, AllKeys(summary));
    EXPECT_EQ(KeysWithin(looped, static_cast<std::int32_t>(period), true), AllKeys(summary));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, SummaryAgreesTest, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<Texts>& param) {
                           return param.param.Name;
                         });

TEST(Summary, FailsAsTheRunWould) {
  ScriptedHost host;
  host.Set(Field::SpineDivs, "abc");
  host.Set(Field::ThrDiv, "-1");
  EXPECT_RUN_ERROR(Summarize(host.Request(), 0), ErrorKind::TypeMismatch,
                   "Spine Divisions: \"abc\" is not a number (type mismatch)");
  SessionState session;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  EXPECT_EQ(host.Failures.at(0), "Spine Divisions: \"abc\" is not a number (type mismatch)");
}

TEST(Summary, HugeSpeedLeavesKeysPastTheLastFrameOut) {
  ScriptedHost host;
  host.Set(Field::Speed, "2147483000");
  const WakeSummary summary = Summarize(host.Request(), 0);
  // Pair 0 starts in frame 2147483000 and steps once, in the frame after; nothing later fits.
  EXPECT_EQ(summary.LastKeyFrame, 2147483000 + 19 + 1);
}

}  // namespace
}  // namespace wakegen

namespace wakegen {
namespace {

struct Grouped {
  std::uint64_t Number;
  const char* Text;
};

class GroupedDigitsTest : public testing::TestWithParam<Grouped> {};

// Groups of three from the right, on both sides of each group's boundary.
TEST_P(GroupedDigitsTest, GroupsByThrees) {
  EXPECT_EQ(GroupedDigits(GetParam().Number, ","), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, GroupedDigitsTest,
    testing::Values(Grouped{0, "0"}, Grouped{999, "999"}, Grouped{1000, "1,000"},
                    Grouped{99999, "99,999"}, Grouped{100000, "100,000"},
                    Grouped{999999, "999,999"}, Grouped{1000000, "1,000,000"},
                    Grouped{18446744073709551615u, "18,446,744,073,709,551,615"}));

// The window and the page say the same of a wake too large to draw, each grouping as it does.
TEST(TooLargeToDraw, NamesTheBonesAndTheLimit) {
  EXPECT_EQ(TooLargeToDrawText(1234567, "\u00a0"),
            "Too large to draw: 1\u00a0234\u00a0567 bones (the preview draws wakes of up to "
            "1\u00a0000\u00a0000).");
  EXPECT_EQ(TooLargeToDrawText(1000001, ","),
            "Too large to draw: 1,000,001 bones (the preview draws wakes of up to 1,000,000).");
}

}  // namespace
}  // namespace wakegen
