#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/GenerationRun.h"
#include "generator/WakeSummary.h"
#include "support/Golden.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;
using test::ScriptedHost;

TEST(Run, WritesTheSmallExampleByteForByte) {
  ScriptedHost host;
  host.Set(test::kExampleTexts);
  SessionState session;
  EXPECT_TRUE(test::SameDocument(test::Golden("example.an8"), test::Generate(host, session)));
  EXPECT_EQ(session.BoneCounter, 8);
  EXPECT_EQ(host.Prompts, test::kRunPrompts);
  EXPECT_EQ(host.Captions, test::kRunCaptions);
}

TEST(Run, DefaultTextsMakeTheDefaultWake) {
  ScriptedHost host;
  host.Frames = "100";
  SessionState session;
  const std::string document = test::Generate(host, session);
  EXPECT_TRUE(test::SameDocument(test::Golden("default.an8"), document));
  EXPECT_EQ(session.BoneCounter, 262);

  const auto lines = Lines(document);
  std::vector<std::string> spineBones;
  std::size_t weights = 0;
  std::size_t chains = 0;
  std::size_t tracks = 0;
  for (const auto& line : lines) {
    weights += line.starts_with("weightedby") ? 1U : 0U;
    chains += line.starts_with("orientation") ? 1U : 0U;
    tracks += line.starts_with("jointangle") ? 1U : 0U;
    if (line.starts_with("bone { \"spine ")) {
      spineBones.push_back(line.substr(14, line.find('"', 14) - 14));
    }
  }
  ASSERT_EQ(spineBones.size(), 16u);
  EXPECT_EQ(spineBones.front(), "246");
  EXPECT_EQ(spineBones.back(), "261");
  EXPECT_EQ(weights, 247u);
  EXPECT_EQ(lines[248], "weightedby { \" bone 246\" }");
  EXPECT_EQ(chains, 31u);                         // pairs 1 to 15 and thread 40 on the root bone
  EXPECT_EQ(tracks, 40u * 6);                     // the 20 pairs all start within 100 frames
  EXPECT_EQ(lines[250], "bone { \" bone 240\"");  // thread 40 first, under the root bone

  // The next run in the same program numbers on from 262.
  const auto second = Lines(test::Generate(host, session));
  EXPECT_EQ(second[1].substr(0, 19), "bone { \"spine 508\" ");
  EXPECT_EQ(second[512], "bone { \" bone 502\"");
  EXPECT_EQ(session.BoneCounter, 524);
}

TEST(Run, StrictNumbersRefuseOnlyTextsThatAreNotWhollyNumbers) {
  ScriptedHost host;
  host.StrictNumbers = true;
  host.Frames = "100";
  host.Set(Field::Speed, " 5 ");
  host.Set(Field::ThrDiv, "5.0");
  SessionState session;
  EXPECT_TRUE(test::SameDocument(test::Golden("default.an8"), test::Generate(host, session)));

  host.Set(Field::Speed, "fast");
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  EXPECT_EQ(host.Failures.at(0), "Speed (# frames/node): \"fast\" is not a number (type mismatch)");
  host.StrictNumbers = false;  // the window's reading: the text begins with no number, so 0
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Written);
}

TEST(Run, NegativeFrameCountWritesNoTracks) {
  ScriptedHost host;
  host.Frames = "-3";
  SessionState session;
  const auto lines = Lines(test::Generate(host, session));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "sequence { \"WaveIHope\"  figure { \"WakeMesh \"}  frames { -3 }");
  EXPECT_EQ(lines.back(), "}");
}

TEST(Run, CancelledPromptsEndQuietly) {
  for (const bool atPath : {true, false}) {
    ScriptedHost host;
    host.Disk->Files["wake.an8"] = "old";
    if (atPath) {
      host.Path.reset();
    } else {
      host.Frames.reset();
    }
    SessionState session;
    session.BoneCounter = 12;
    EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Cancelled);
    EXPECT_TRUE(host.Failures.empty());
    EXPECT_EQ(host.Disk->Files.at("wake.an8"), "old");
    EXPECT_EQ(host.Disk->Unfinished, 0);
    EXPECT_EQ(session.BoneCounter, 12);
    EXPECT_EQ(host.Captions.back(), "Generate");
  }
}

// One row of the failure table: what the user typed, the disk the run writes to, what the
// message must say, and how far the run got in its prompts.
struct Failure {
  const char* Name;
  Field Where = Field::SpineDivs;
  std::string Text;  // typed into Where; nothing typed when empty
  std::optional<std::string> FramesText;
  std::optional<std::string> PathText;
  std::optional<std::uint64_t> DiskFree;                            // nothing: not known
  std::size_t SizeLimit = std::numeric_limits<std::size_t>::max();  // of one file
  std::string Message;                                              // a * stands for any text
  std::size_t PromptsShown = 0;
};

// Whether `message` reads as `pattern`, in which one * stands for any text.
testing::AssertionResult Reads(const std::string& message, const std::string& pattern) {
  const std::size_t star = pattern.find('*');
  const bool matches = star == std::string::npos
                           ? message == pattern
                           : message.size() >= pattern.size() - 1 &&
                                 message.starts_with(pattern.substr(0, star)) &&
                                 message.ends_with(pattern.substr(star + 1));
  if (matches) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "the message \"" << message << "\" is not \"" << pattern << "\"";
}

class FailureTest : public testing::TestWithParam<Failure> {};

// The host of a failure's row: its texts and answers, its disk, the old file at the path.
ScriptedHost HostFor(const Failure& f) {
  ScriptedHost host;
  if (!f.Text.empty()) {
    host.Set(f.Where, f.Text);
  }
  if (f.FramesText.has_value()) {
    host.Frames = f.FramesText;
  }
  if (f.PathText.has_value()) {
    host.Path = f.PathText;
  }
  host.Disk->Files[host.Path.value_or("")] = "old";
  host.Disk->Unwritable.insert("locked/wake.an8");
  host.Disk->SizeLimit = f.SizeLimit;
  host.Disk->FreeBytes = f.DiskFree;
  return host;
}

TEST_P(FailureTest, ReportsAndLeavesEverythingAsItWas) {
  const Failure& f = GetParam();
  ScriptedHost host = HostFor(f);
  SessionState session;
  session.BoneCounter = 77;

  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_TRUE(Reads(host.Failures[0], f.Message));
  EXPECT_EQ(host.Prompts.size(), f.PromptsShown);
  EXPECT_EQ(host.Disk->Files.at(host.Path.value_or("")), "old");
  EXPECT_EQ(host.Disk->Files.size(), 1u);
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(session.BoneCounter, 77);
  EXPECT_EQ(host.Captions.back(), "Generate");

  // The next run works and numbers as if the failed one had not happened.
  ScriptedHost next;
  next.Disk = host.Disk;
  next.Frames = "100";
  session.FileSystem.reset();
  next.Disk->SizeLimit = std::numeric_limits<std::size_t>::max();
  next.Disk->FreeBytes.reset();
  ASSERT_EQ(RunGeneration(next.Request(), next, session), RunOutcome::Written);
  EXPECT_EQ(Lines(next.Document())[1].substr(0, 19), "bone { \"spine 323\" ");
}

const std::string kSpineLength = "Length Between Divisions (spine): ";
// Each row names only its own columns; g++ 12 still warns about the ones left at their
// defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// clang-format off
const Failure kFailures[] = {
    {.Name = "SpineLengthNotANumber", .Where = Field::SpineLength, .Text = "abc",
     .Message = kSpineLength + "\"abc\" is not a number (type mismatch)", .PromptsShown = 0},
    {.Name = "SpineLengthDoubledOutOfRange", .Where = Field::SpineLength, .Text = "1073741824",
     .Message = kSpineLength + "\"1073741824\" is out of range (overflow)", .PromptsShown = 0},
    {.Name = "SpineLengthGivesNoThreads", .Where = Field::SpineLength, .Text = "-0.3",
     .Message = kSpineLength + "\"-0.3\" gives no threads (the last thread index would be -1) "
                               "(subscript out of range)",
     .PromptsShown = 0},
    {.Name = "PathEmpty", .PathText = "",
     .Message = "no file path given (file error)", .PromptsShown = 1},
    {.Name = "PathUnwritable", .PathText = "locked/wake.an8",
     .Message = "cannot write \"locked/wake.an8\": Permission denied (file error)",
     .PromptsShown = 1},
    {.Name = "SpineDivisionsNotANumber", .Where = Field::SpineDivs, .Text = "abc",
     .Message = "Spine Divisions: \"abc\" is not a number (type mismatch)", .PromptsShown = 1},
    {.Name = "SpineDivisionsOutOfRange", .Where = Field::SpineDivs, .Text = "1e10",
     .Message = "Spine Divisions: \"1e10\" is out of range (overflow)", .PromptsShown = 1},
    {.Name = "ThreadLengthOutOfRange", .Where = Field::ThrLen, .Text = "99999999999 long",
     .Message = "Length Between Divisions (thread): \"99999999999 long\" is out of range "
                "(overflow)",
     .PromptsShown = 1},
    {.Name = "SpeedOutOfRange", .Where = Field::Speed, .Text = "-3e9",
     .Message = "Speed (# frames/node): \"-3e9\" is out of range (overflow)", .PromptsShown = 1},
    {.Name = "ThreadDivisionsNegative", .Where = Field::ThrDiv, .Text = "-1",
     .Message = "Thread Divisions: \"-1\" gives a chain without bones (subscript out of range)",
     .PromptsShown = 1},
    {.Name = "BoneNumbersRunOut", .Where = Field::ThrDiv, .Text = "100000000",
     .Message = "the run needs 4100000057 bone numbers from 77 on, more than there are below "
                "2147483647 (overflow)",
     .PromptsShown = 1},
    {.Name = "FramesEmpty", .FramesText = "",
     .Message = "the frame count: \"\" is not a number (type mismatch)", .PromptsShown = 2},
    {.Name = "FramesNotANumber", .FramesText = "ten",
     .Message = "the frame count: \"ten\" is not a number (type mismatch)", .PromptsShown = 2},
    {.Name = "FramesOutOfRange", .FramesText = "2147483648",
     .Message = "the frame count: \"2147483648\" is out of range (overflow)", .PromptsShown = 2},
    {.Name = "WriteFails", .SizeLimit = 5000,
     .Message = "cannot write \"wake.an8\": File too large (file error)", .PromptsShown = 2},
    // How little the document can be is an estimate; Estimate.NeverAboveTheDocument keeps it
    // honest.
    {.Name = "DiskTooSmall", .DiskFree = 20000,
     .Message = "the document needs at least * KB, more than the 20 KB free for \"wake.an8\" "
                "(too large)",
     .PromptsShown = 2},
};
// clang-format on
#pragma GCC diagnostic pop

INSTANTIATE_TEST_SUITE_P(Table, FailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& param) {
                           return param.param.Name;
                         });

class StepsFailureTest : public testing::TestWithParam<Failure> {};

// The run a step at a time, as the page takes it with its prompts between the steps, fails
// where the whole run does (the steps before the failure are those of the prompts shown), with
// the same message, and leaves everything as it was.
TEST_P(StepsFailureTest, FailAsTheWholeRunDoes) {
  const Failure& f = GetParam();
  ScriptedHost host = HostFor(f);
  SessionState session;
  session.BoneCounter = 77;
  RunInSteps run(host.Request(), host, session);
  std::size_t stepsThrough = 0;  // the steps that went through
  if (run.Begin()) {
    ++stepsThrough;
    if (run.TakePath(host.Path)) {
      ++stepsThrough;
      stepsThrough += run.TakeFrameCount(host.Frames) ? 1u : 0u;
    }
  }
  EXPECT_EQ(run.Outcome(), RunOutcome::Failed);
  EXPECT_EQ(stepsThrough, f.PromptsShown);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_TRUE(Reads(host.Failures[0], f.Message));
  EXPECT_TRUE(host.Prompts.empty()) << "the steps ask no prompt of their own";
  EXPECT_EQ(host.Disk->Files.at(host.Path.value_or("")), "old");
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(session.BoneCounter, 77);
  EXPECT_EQ(host.Captions.back(), "Generate");
  EXPECT_FALSE(run.TakeFrameCount("10")) << "an ended run takes no more steps";
}

INSTANTIATE_TEST_SUITE_P(Table, StepsFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& param) {
                           return param.param.Name;
                         });

TEST(Run, TooLargeForMemoryFailsBeforeThePathPrompt) {
  ScriptedHost host;
  host.Set(Field::SpineLength, "100000000");
  host.Budget = std::uint64_t{24} << 30;
  SessionState session;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  // Thread Divisions is 5, but only the thread count is known yet: the chain size is not stated.
  EXPECT_TRUE(host.Failures[0].starts_with("the run needs at least ")) << host.Failures[0];
  EXPECT_NE(host.Failures[0].find("200000001 threads, more than the 25770 MB available"),
            std::string::npos)
      << host.Failures[0];
  EXPECT_TRUE(host.Failures[0].ends_with("(too large)"));
  EXPECT_TRUE(host.Prompts.empty());
}

// A wake for the check of the disk's room: its texts and the first bone number.
struct Wake {
  const char* Name;
  ScriptedHost::FieldLiterals Texts;
  const char* Frames;
  std::int32_t FirstBone;
};

class EstimateTest : public testing::TestWithParam<Wake> {};

// The run refuses a disk that cannot hold the least the document needs; a disk with exactly
// the room the document takes must never be refused, however the wake is made.
TEST_P(EstimateTest, NeverAboveTheDocument) {
  const Wake& w = GetParam();
  ScriptedHost host;
  host.SetFields(w.Texts);
  host.Frames = w.Frames;
  SessionState session;
  session.BoneCounter = w.FirstBone;
  const std::string document = test::Generate(host, session);
  ASSERT_FALSE(document.empty()) << (host.Failures.empty() ? "" : host.Failures[0]);

  host.Disk = std::make_shared<MemoryDisk>();
  host.Disk->FreeBytes = document.size();
  session = SessionState{};
  session.BoneCounter = w.FirstBone;
  EXPECT_EQ(test::Generate(host, session), document)
      << (host.Failures.empty() ? "" : host.Failures[0]);

  // The estimate is no mere zero: a disk of a tenth of the document is refused.
  host.Disk = std::make_shared<MemoryDisk>();
  host.Disk->FreeBytes = document.size() / 10;
  session = SessionState{};
  session.BoneCounter = w.FirstBone;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
}

// clang-format off
// Texts: spine divisions, spine length, thread divisions, thread length, speed.
const Wake kWakes[] = {
    {"Defaults", {"15", "20", "5", "20", "5"}, "100", 0},
    {"SmallestNumbers", {"1", "1", "1", "1", "1"}, "3", 0},
    {"OneBoneChainsNoFrames", {"3", "2", "0", "0", "0"}, "0", 0},
    {"NoSpine", {"-1", "3", "4", "20", "1"}, "50", 0},
    {"NoWaveStarted", {"4", "4", "3", "20", "10"}, "5", 0},
    {"NegativeLengths", {"6", "3", "2", "-7", "1"}, "20", 0},
    {"OddThreadCount", {"5", "2.5", "3", "9", "2"}, "40", 5},
    {"LongNumbersLater", {"15", "20", "5", "20", "5"}, "100", 99999},
    {"ManyPairsFewSpineBones", {"2", "30", "6", "1", "1"}, "400", 3},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wakes, EstimateTest, testing::ValuesIn(kWakes),
                         [](const testing::TestParamInfo<Wake>& param) {
                           return param.param.Name;
                         });

TEST(Run, ExistingFileIsReplacedWhole) {
  ScriptedHost host;
  host.Disk->Files["wake.an8"] = std::string(1 << 20, 'x');
  host.Frames = "100";
  SessionState session;
  EXPECT_TRUE(test::SameDocument(test::Golden("default.an8"), test::Generate(host, session)));
}

// A file system that breaks an invariant of the program when a document is created.
class BrokenFileSystem : public FileSystemObject {
 public:
  std::unique_ptr<TextStream> CreateTextFile(const std::string&) override {
    throw std::logic_error("the target was opened twice");
  }
};

class BrokenHost : public ScriptedHost {
 public:
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<BrokenFileSystem>();
  }
};

// A fault of the program is not the user's: the message says so and asks for a report, and the
// run ends as any failed run does.
TEST(Run, ABrokenInvariantIsTheProgramsFault) {
  BrokenHost host;
  SessionState session;
  session.BoneCounter = 5;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_EQ(host.Failures[0],
            "the program went wrong: the target was opened twice (internal error)\nThis is a "
            "fault of wakegen, not of the numbers given. Please report it with the field texts "
            "and options of the run.");
  EXPECT_EQ(session.BoneCounter, 5);
  EXPECT_EQ(session.LastWritten, std::nullopt);
  EXPECT_EQ(host.Captions.back(), "Generate");
}

struct Offered {
  const char* Name;
  const char* ThrDiv;
  const char* Speed;
  bool Loop;
  std::optional<std::int64_t> Offer;
};

class FrameOfferTest : public testing::TestWithParam<Offered> {};

// The frame prompt offers what the run's own plan gives: the last key of the waves, or with
// Loop the shortest period; nothing when no wave sets a key. It is the summary's figure.
TEST_P(FrameOfferTest, IsTheLastKeyOrTheShortestLoop) {
  const Offered& o = GetParam();
  ScriptedHost host;
  host.Set(Field::ThrDiv, o.ThrDiv);
  host.Set(Field::Speed, o.Speed);
  host.Looped = o.Loop;
  host.Frames = "100";
  SessionState session;
  ASSERT_FALSE(test::Generate(host, session).empty());
  ASSERT_EQ(host.FrameOffers.size(), 1u);
  EXPECT_EQ(host.FrameOffers[0], o.Offer);
  const WakeSummary summary = Summarize(host.Request(), 0);
  EXPECT_EQ(o.Loop ? summary.LeastLoopPeriod : summary.LastKeyFrame, o.Offer);
}

INSTANTIATE_TEST_SUITE_P(Wakes, FrameOfferTest,
                         testing::Values(Offered{"Defaults", "5", "5", false, 45},
                                         Offered{"DefaultsLooped", "5", "5", true, 21},
                                         Offered{"OneDivision", "1", "5", false, 25},
                                         Offered{"NoWaveSetsAKey", "0", "5", false, std::nullopt}),
                         [](const testing::TestParamInfo<Offered>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
