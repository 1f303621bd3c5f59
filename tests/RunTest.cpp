/*
 * Drives whole generation runs against a host whose field texts, prompt answers and disk are
 * scripted, then compares the document, prompts, captions and failure messages with what is
 * expected. Globals carries BoneCounter from one run to the next: a written run moves it on by the
 * bones it numbered, while a failed or cancelled one must leave it and the old file as they were.
 * FailureTest takes its cases from kFailures and follows each failure with a run that succeeds, to
 * show that nothing of the failure lingers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/GenerationRun.h"
#include "support/Golden.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;
using test::ScriptedHost;

TEST(Run, WritesTheSmallExampleByteForByte) {
  ScriptedHost host;
  for (Field field : {Field::SpineDivs, Field::SpineLength, Field::ThrDiv, Field::Speed}) {
    host.Set(field, "1");
  }
  host.Frames = "3";
  Globals globals;
  EXPECT_TRUE(test::SameDocument(test::Golden("example.an8"), test::Generate(host, globals)));
  // SpineLength 1 is doubled to the last thread index 2, so there are 3 threads. ThrDiv 1 gives
  // each 2 bones and SpineDivs 1 gives 2 spine bones: 3 * 2 + 2 = 8.
  EXPECT_EQ(globals.BoneCounter, 8);
  EXPECT_EQ(host.Prompts,
            (std::vector<std::string>{"Input a FilePath Please.", "How Many Frames?"}));
  EXPECT_EQ(host.Captions,
            (std::vector<std::string>{"Creating...", "Writing...", "Closing File...", "Done!"}));
}

TEST(Run, DefaultTextsMakeTheDefaultWake) {
  ScriptedHost host;
  host.Frames = "100";
  Globals globals;
  const std::string document = test::Generate(host, globals);
  EXPECT_TRUE(test::SameDocument(test::Golden("default.an8"), document));
  // Threads are numbered before the spine: 41 threads of 6 bones take 0 to 245 and the 16 spine
  // bones take 246 to 261, so 262 is the next free number.
  EXPECT_EQ(globals.BoneCounter, 262);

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
      // The text before the number is 14 characters long, so this cuts out the digits up to the
      // closing quote.
      spineBones.push_back(line.substr(14, line.find('"', 14) - 14));
    }
  }
  ASSERT_EQ(spineBones.size(), 16u);
  EXPECT_EQ(spineBones.front(), "246");
  EXPECT_EQ(spineBones.back(), "261");
  // Weight lines count from 0 up to and including the root spine bone's own number, 246. They
  // begin at lines[2], after the figure line and the root bone's line, so number 246 stands at
  // lines[248].
  EXPECT_EQ(weights, 247u);
  EXPECT_EQ(lines[248], "weightedby { \" bone 246\" }");
  EXPECT_EQ(chains, 31u);                         // pairs 1 to 15 and thread 40 on the root bone
  EXPECT_EQ(tracks, 40u * 6);                     // the 20 pairs all start within 100 frames
  EXPECT_EQ(lines[250], "bone { \" bone 240\"");  // thread 40 first, under the root bone

  // The next run in the same program numbers on from 262.
  const auto second = Lines(test::Generate(host, globals));
  // Threads now take 262 to 507, so the spine starts at 508. The weight lines still count from 0,
  // which makes 509 of them, in lines[2] to lines[510]. The dof line follows, then thread 40 with
  // its first bone 262 + 240 = 502.
  EXPECT_EQ(second[1].substr(0, 19), "bone { \"spine 508\" ");
  EXPECT_EQ(second[512], "bone { \" bone 502\"");
  EXPECT_EQ(globals.BoneCounter, 524);
}

TEST(Run, StrictNumbersRefuseOnlyTextsThatAreNotWhollyNumbers) {
  ScriptedHost host;
  host.StrictNumbers = true;
  host.Frames = "100";
  // Surrounding blanks and a zero fraction still make a whole number text, so both fields must
  // read as 5 and give the default document.
  host.Set(Field::Speed, " 5 ");
  host.Set(Field::ThrDiv, "5.0");
  Globals globals;
  EXPECT_TRUE(test::SameDocument(test::Golden("default.an8"), test::Generate(host, globals)));

  host.Set(Field::Speed, "fast");
  EXPECT_EQ(Command1_Click(host, globals), RunOutcome::Failed);
  EXPECT_EQ(host.Failures.at(0), "Speed (# frames/node): \"fast\" is not a number (type mismatch)");
  host.StrictNumbers = false;  // the window's reading: the text begins with no number, so 0
  EXPECT_EQ(Command1_Click(host, globals), RunOutcome::Written);
}

TEST(Run, NegativeFrameCountWritesNoTracks) {
  ScriptedHost host;
  host.Frames = "-3";
  Globals globals;
  const auto lines = Lines(test::Generate(host, globals));
  ASSERT_GE(lines.size(), 2u);
  // The negative count is written as it stands, and the closing brace follows at once because no
  // track comes between.
  EXPECT_EQ(lines[lines.size() - 2],
            "sequence { \"WaveIHope\"  figure { \"WakeMesh \"}  frames { -3 }");
  EXPECT_EQ(lines.back(), "}");
}

TEST(Run, CancelledPromptsEndQuietly) {
  // The output is opened before the frame count is asked for: an unwritable path fails after one
  // prompt. Cancelling at the second prompt therefore has to drop an open document as well as give
  // back the bone numbers.
  for (const bool atPath : {true, false}) {
    ScriptedHost host;
    host.Disk->Files["wake.an8"] = "old";
    if (atPath) {
      host.Path.reset();
    } else {
      host.Frames.reset();
    }
    Globals globals;
    globals.BoneCounter = 12;
    EXPECT_EQ(Command1_Click(host, globals), RunOutcome::Cancelled);
    EXPECT_TRUE(host.Failures.empty());
    EXPECT_EQ(host.Disk->Files.at("wake.an8"), "old");
    EXPECT_EQ(host.Disk->Unfinished, 0);
    EXPECT_EQ(globals.BoneCounter, 12);
    // A written run ends on "Done!", while a cancelled or failed one puts the caption back to
    // "Generate".
    EXPECT_EQ(host.Captions.back(), "Generate");
  }
}

// One row of the failure table: what the user typed, what the message must say, and how far
// the run got in its prompts.
struct Failure {
  const char* Name;
  Field Where;
  std::string Text;  // typed into Where; unused when FramesText or PathText is set
  std::optional<std::string> FramesText;
  std::optional<std::string> PathText;
  std::string Message;
  // 0 means the run failed before asking for the path, 1 between the path and the frame count, and
  // 2 after both answers.
  std::size_t PromptsShown;
};

class FailureTest : public testing::TestWithParam<Failure> {};

TEST_P(FailureTest, ReportsAndLeavesEverythingAsItWas) {
  const Failure& f = GetParam();
  ScriptedHost host;
  // An empty Text keeps the host's default for the field, so a row cannot use it to test an
  // emptied field.
  if (!f.Text.empty()) {
    host.Set(f.Where, f.Text);
  }
  if (f.FramesText.has_value()) {
    host.Frames = f.FramesText;
  }
  if (f.PathText.has_value()) {
    host.Path = f.PathText;
  }
  // The old file must be stored under the path this row uses, so this has to come after Path is
  // set. An empty path gets an entry too, which lets the checks below treat all rows alike.
  host.Disk->Files[host.Path.value_or("")] = "old";
  host.Disk->Unwritable.insert("locked/wake.an8");
  // Name is a char pointer, so it is compared through std::string to compare characters, not
  // addresses. This limit is met only while writing; the FreeBytes limit below is found by the
  // size check beforehand.
  host.Disk->SizeLimit = f.Name == std::string("WriteFails") ? 5000 : host.Disk->SizeLimit;
  if (f.Name == std::string("DiskTooSmall")) {
    host.Disk->FreeBytes = 20000;
  }
  Globals globals;
  globals.BoneCounter = 77;

  EXPECT_EQ(Command1_Click(host, globals), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_EQ(host.Failures[0], f.Message);
  EXPECT_EQ(host.Prompts.size(), f.PromptsShown);
  EXPECT_EQ(host.Disk->Files.at(host.Path.value_or("")), "old");
  // One entry means that the failed run left no additional file beside the old one.
  EXPECT_EQ(host.Disk->Files.size(), 1u);
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(globals.BoneCounter, 77);
  EXPECT_EQ(host.Captions.back(), "Generate");

  // The next run works and numbers as if the failed one had not happened.
  ScriptedHost next;
  // The disk is carried over from the failed run, so the limits that the row set on it have to be
  // lifted before this run can write.
  next.Disk = host.Disk;
  next.Frames = "100";
  globals.FileSystem.reset();
  next.Disk->SizeLimit = std::numeric_limits<std::size_t>::max();
  next.Disk->FreeBytes.reset();
  ASSERT_EQ(Command1_Click(next, globals), RunOutcome::Written);
  // The 246 thread bones start at the restored 77, which puts the first spine bone at 77 + 246 =
  // 323.
  EXPECT_EQ(Lines(next.Document())[1].substr(0, 19), "bone { \"spine 323\" ");
}

// Must stay above kFailures, whose rows are built from it in order of definition when the program
// starts.
const std::string kSpineLength = "Length Between Divisions (spine): ";
// Some rows sit on a computed edge. 1073741824 doubled is 2147483648, one past the largest 32-bit
// signed value. -0.3 doubled is -0.6, which rounds to a last index of -1. With ThrDiv 100000000
// the 41 threads need 41 * 100000001 numbers and the spine 16 more, 4100000057 in all.
// "99999999999 long" overflows rather than mismatching because its leading number is read.
const Failure kFailures[] = {
    {"SpineLengthNotANumber",
     Field::SpineLength,
     "abc",
     {},
     {},
     kSpineLength + "\"abc\" is not a number (type mismatch)",
     0},
    {"SpineLengthDoubledOutOfRange",
     Field::SpineLength,
     "1073741824",
     {},
     {},
     kSpineLength + "\"1073741824\" is out of range (overflow)",
     0},
    {"SpineLengthGivesNoThreads",
     Field::SpineLength,
     "-0.3",
     {},
     {},
     kSpineLength + "\"-0.3\" gives no threads (the last thread index would be -1) "
                    "(subscript out of range)",
     0},
    {"PathEmpty", Field::SpineDivs, "", {}, "", "no file path given (file error)", 1},
    {"PathUnwritable",
     Field::SpineDivs,
     "",
     {},
     "locked/wake.an8",
     "cannot write \"locked/wake.an8\": Permission denied (file error)",
     1},
    {"SpineDivisionsNotANumber",
     Field::SpineDivs,
     "abc",
     {},
     {},
     "Spine Divisions: \"abc\" is not a number (type mismatch)",
     1},
    {"SpineDivisionsOutOfRange",
     Field::SpineDivs,
     "1e10",
     {},
     {},
     "Spine Divisions: \"1e10\" is out of range (overflow)",
     1},
    {"ThreadLengthOutOfRange",
     Field::ThrLen,
     "99999999999 long",
     {},
     {},
     "Length Between Divisions (thread): \"99999999999 long\" is out of range (overflow)",
     1},
    {"SpeedOutOfRange",
     Field::Speed,
     "-3e9",
     {},
     {},
     "Speed (# frames/node): \"-3e9\" is out of range (overflow)",
     1},
    {"ThreadDivisionsNegative",
     Field::ThrDiv,
     "-1",
     {},
     {},
     "Thread Divisions: \"-1\" gives a chain without bones (subscript out of range)",
     1},
    {"BoneNumbersRunOut",
     Field::ThrDiv,
     "100000000",
     {},
     {},
     "the run needs 4100000057 bone numbers from 77 on, more than there are below 2147483647 "
     "(overflow)",
     1},
    {"FramesEmpty",
     Field::SpineDivs,
     "",
     "",
     {},
     "the frame count: \"\" is not a number (type mismatch)",
     2},
    {"FramesNotANumber",
     Field::SpineDivs,
     "",
     "ten",
     {},
     "the frame count: \"ten\" is not a number (type mismatch)",
     2},
    {"FramesOutOfRange",
     Field::SpineDivs,
     "",
     "2147483648",
     {},
     "the frame count: \"2147483648\" is out of range (overflow)",
     2},
    {"WriteFails",
     Field::SpineDivs,
     "",
     {},
     {},
     "cannot write \"wake.an8\": File too large (file error)",
     2},
    {"DiskTooSmall",
     Field::SpineDivs,
     "",
     {},
     {},
     "the document needs at least 33120 bytes, more than the 20000 bytes free for \"wake.an8\" "
     "(too large)",
     2},
};

INSTANTIATE_TEST_SUITE_P(Table, FailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& param) {
                           // Names become part of the test names, so they must be unique and made
                           // of letters and digits. The test body also looks for "WriteFails" and
                           // "DiskTooSmall" by name.
                           return param.param.Name;
                         });

TEST(Run, TooLargeForMemoryFailsBeforeThePathPrompt) {
  ScriptedHost host;
  host.Set(Field::SpineLength, "100000000");
  // 24 * 2^30 is 25769803776 bytes, which the message rounds to 25770 MB. The length itself passes
  // the range check, since its double, 200000000, fits in 32 bits.
  host.Budget = std::uint64_t{24} << 30;
  Globals globals;
  EXPECT_EQ(Command1_Click(host, globals), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_TRUE(host.Failures[0].starts_with("the run needs about ")) << host.Failures[0];
  EXPECT_NE(host.Failures[0].find("200000001 threads of 1 bone, more than the 25770 MB available"),
            std::string::npos)
      << host.Failures[0];
  EXPECT_TRUE(host.Failures[0].ends_with("(too large)"));
  EXPECT_TRUE(host.Prompts.empty());
}

TEST(Run, ExistingFileIsReplacedWhole) {
  ScriptedHost host;
  // The old content is a full mebibyte, longer than the new document, so a tail left behind by
  // writing over it in place would show up in the comparison.
  host.Disk->Files["wake.an8"] = std::string(1 << 20, 'x');
  host.Frames = "100";
  Globals globals;
  EXPECT_TRUE(test::SameDocument(test::Golden("default.an8"), test::Generate(host, globals)));
}

}  // namespace
}  // namespace wakegen
