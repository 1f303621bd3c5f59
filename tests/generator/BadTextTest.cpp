#include <gtest/gtest.h>

#include <array>
#include <string>

#include "generator/GenerationRun.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::ScriptedHost;

// What a run makes of a text: a document, or a failure of one kind.
enum class Outcome { Written, TypeMismatch, Overflow, TooLarge, FileError };

const char* SuffixOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::TypeMismatch:
      return "(type mismatch)";
    case Outcome::Overflow:
      return "(overflow)";
    case Outcome::TooLarge:
      return "(too large)";
    case Outcome::FileError:
      return "(file error)";
    case Outcome::Written:
      break;
  }
  return "";
}

// The places a text can be typed: the five fields, then the answer to "How Many Frames?".
constexpr std::size_t kPlaces = kFieldCount + 1;

struct BadText {
  const char* Name;
  std::string Text;
  std::array<Outcome, kPlaces> Outcomes;  // spine divs, spine length, thr div, thr len, speed,
                                          // frames
};

class BadTextTest : public testing::TestWithParam<BadText> {};

// Types the text into one place (a field, or the frame prompt at kPlaces - 1), runs, and
// checks the outcome: a document, or one failure of the expected kind that touched nothing.
void CheckPlace(const std::string& text, std::size_t place, bool strict, Outcome expected) {
  SCOPED_TRACE(place < kFieldCount ? kFields[place].Label : kFrameCountName);
  ScriptedHost host;
  host.Budget = std::uint64_t{256} << 20;
  host.Disk->SizeLimit = std::size_t{16} << 20;
  host.Disk->FreeBytes = std::uint64_t{16} << 20;
  host.StrictNumbers = strict;
  if (place < kFieldCount) {
    host.Set(kFields[place].Id, text);
  } else {
    host.Frames = text;
  }
  SessionState session;
  session.BoneCounter = 3;
  const RunOutcome outcome = RunGeneration(host.Request(), host, session);
  if (expected == Outcome::Written) {
    EXPECT_EQ(outcome, RunOutcome::Written) << (host.Failures.empty() ? "" : host.Failures[0]);
    return;
  }
  EXPECT_EQ(outcome, RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_TRUE(host.Failures[0].ends_with(SuffixOf(expected))) << host.Failures[0];
  EXPECT_LT(host.Failures[0].size(), 200u) << "a message quotes a long text shortened";
  EXPECT_TRUE(host.Disk->Files.empty());
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(session.BoneCounter, 3);
}

TEST_P(BadTextTest, GivesItsValueOrAClearFailureInEveryPlace) {
  const BadText& bad = GetParam();
  for (std::size_t place = 0; place < kPlaces; ++place) {
    CheckPlace(bad.Text, place, false, bad.Outcomes[place]);
  }
}

// Strict, the three thread fields (places 2 to 4) refuse whatever Spine Divisions refuses as
// not a number; the other outcomes stay.
TEST_P(BadTextTest, StrictThreadFieldsFailLikeTheStrictOnes) {
  const BadText& bad = GetParam();
  for (std::size_t place = 0; place < kPlaces; ++place) {
    const bool threadField = place >= 2 && place <= 4;
    const Outcome expected = threadField && bad.Outcomes[0] == Outcome::TypeMismatch
                                 ? Outcome::TypeMismatch
                                 : bad.Outcomes[place];
    CheckPlace(bad.Text, place, true, expected);
  }
}

constexpr Outcome W = Outcome::Written;
constexpr Outcome TM = Outcome::TypeMismatch;
constexpr Outcome OF = Outcome::Overflow;
constexpr Outcome TL = Outcome::TooLarge;

const BadText kBadTexts[] = {
    {"Empty", "", {TM, TM, W, W, W, TM}},
    {"BlanksOnly", "   ", {TM, TM, W, W, W, TM}},
    {"Word", "abc", {TM, TM, W, W, W, TM}},
    {"Huge", "1e400", {OF, OF, OF, OF, OF, OF}},
    {"HugeNegative", "-1e400", {OF, OF, OF, OF, OF, OF}},
    {"NotANumber", "nan", {TM, TM, W, W, W, TM}},
    {"Infinity", "inf", {TM, TM, W, W, W, TM}},
    // A billion spine bones outgrow the disk, two billion threads the memory, 41 billion
    // thread bones the bone numbers.
    {"Billion", "1e9", {TL, TL, OF, W, W, W}},
    {"CHex", "0x10", {TM, TM, W, W, W, TM}},
    {"BasicHex", "&H10", {TM, TM, W, W, W, TM}},
    {"DoubleMinus", "--5", {TM, TM, W, W, W, TM}},
    {"TrailingMinus", "5-", {TM, TM, W, W, W, TM}},
    {"MegabyteOfDigits", std::string(1 << 20, '4'), {OF, OF, OF, OF, OF, OF}},
    {"NonAscii",
     "\xE2\x80\x94\xC3\xA9"
     "5",
     {TM, TM, W, W, W, TM}},
    {"EmbeddedNul",
     std::string("6\0"
                 "7",
                 3),
     {TM, TM, W, W, W, TM}},
    {"ControlCharacters", "\x1b[31m7", {TM, TM, W, W, W, TM}},
};

INSTANTIATE_TEST_SUITE_P(Texts, BadTextTest, testing::ValuesIn(kBadTexts),
                         [](const testing::TestParamInfo<BadText>& param) {
                           return param.param.Name;
                         });

}  // namespace
}  // namespace wakegen
