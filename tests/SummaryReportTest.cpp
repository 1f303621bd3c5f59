/*
 * Checks the summary report, which works out the figures of a run without prompting or writing,
 * against the document and the bone numbering that a real run produces from the same host. Further
 * tests pin the JSON and text forms, including which values turn into null, and show that bad
 * input yields no report and one message in the host's Failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/SummaryReport.h"
#include "generator/GenerationRun.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::ScriptedHost;

// One wake to measure. Spine divisions and thread length are not listed here and keep the host's
// defaults.
struct Sized {
  const char* Name;
  const char* SpineLength;
  const char* ThrDiv;
  const char* Speed;
  const char* Frames;
  // Given both to the report and to the run's BoneCounter, as the two sizes agree only if the bone
  // numbers have the same digits.
  std::int32_t FirstBone;
};

class ReportSizeTest : public testing::TestWithParam<Sized> {};

// The size the report gives is the size of the document the same run writes, to the byte.
TEST_P(ReportSizeTest, IsTheSizeOfTheDocument) {
  const Sized& s = GetParam();
  ScriptedHost host;
  host.Set(Field::SpineLength, s.SpineLength);
  host.Set(Field::ThrDiv, s.ThrDiv);
  host.Set(Field::Speed, s.Speed);
  host.Frames = s.Frames;
  const std::optional<SummaryReport> report = MakeSummaryReport(host, s.FirstBone, host.Frames);
  ASSERT_TRUE(report.has_value()) << (host.Failures.empty() ? "" : host.Failures[0]);
  // These two checks have to come before Generate, which prompts and writes on this same host.
  EXPECT_TRUE(host.Prompts.empty()) << "the report asks nothing";
  EXPECT_TRUE(host.Disk->Files.empty()) << "the report writes nothing";
  Globals globals;
  globals.BoneCounter = s.FirstBone;
  const std::string document = test::Generate(host, globals);
  ASSERT_FALSE(document.empty());
  EXPECT_EQ(report->DocumentBytes, document.size());
  // With the defaults this is 0 + 262, the next free number after the run.
  EXPECT_EQ(report->FirstBone + report->Wake.Bones, globals.BoneCounter);
}

// Starting at 100000 makes the bone numbers longer and also adds weight lines, which count from 0
// up to the root spine bone, here 100246. The short and negative frame counts cover keys that are
// left out.
INSTANTIATE_TEST_SUITE_P(Wakes, ReportSizeTest,
                         testing::Values(Sized{"Defaults", "20", "5", "5", "100", 0},
                                         Sized{"CutShort", "20", "5", "5", "12", 0},
                                         Sized{"LaterBoneNumbers", "20", "5", "5", "100", 100000},
                                         Sized{"NegativeFrames", "3", "2", "1", "-3", 0},
                                         // Larger than the stream's one-megabyte buffer.
                                         Sized{"SeveralMegabytes", "300", "30", "1", "5000", 7}),
                         [](const testing::TestParamInfo<Sized>& param) {
                           return std::string(param.param.Name);
                         });

TEST(SummaryReport, ForScriptsIsOneJsonObject) {
  ScriptedHost host;
  const std::optional<SummaryReport> plain = MakeSummaryReport(host, 10, std::nullopt);
  ASSERT_TRUE(plain.has_value());
  // 20 pairs and one thread make 41. Pairs 1 to 15 and the single thread are placed, 31 in all,
  // which leaves 5 pairs or 10 threads. The last bone is 10 + 262 - 1 = 271. Without a frame count
  // the last three values are null.
  EXPECT_EQ(ReportJson(*plain),
            "{\"threads\":41,\"pairs\":20,\"unpaired_thread\":true,\"placed_threads\":31,"
            "\"unplaced_threads\":10,\"spine_bones\":16,\"bones_per_thread\":6,\"bones\":262,"
            "\"first_bone\":10,\"last_bone\":271,\"last_key_frame\":45,\"keys\":600,"
            "\"frames\":null,\"keys_cut_off\":null,\"document_bytes\":null}");
  EXPECT_EQ(ReportText(*plain),
            "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; "
            "last key at frame 45");

  const std::optional<SummaryReport> cut = MakeSummaryReport(host, 0, "30");
  ASSERT_TRUE(cut.has_value());
  const std::string json = ReportJson(*cut);
  EXPECT_NE(json.find(",\"frames\":30,\"keys_cut_off\":100,\"document_bytes\":"), std::string::npos)
      << json;
  EXPECT_TRUE(ReportText(*cut).ends_with(
      "last key at frame 45; frame count 30 cuts off 100 of the 600 keys; the document is " +
      std::to_string(*cut->DocumentBytes) + " bytes"));
  // A key on the frame equal to the count is kept: the last one is at 45, and 45 frames cut off
  // none.
  EXPECT_NE(ReportText(*MakeSummaryReport(host, 0, "45")).find("cuts off none of the 600 keys"),
            std::string::npos);
}

TEST(SummaryReport, WithoutKeysSaysNull) {
  ScriptedHost host;
  // Zero divisions leave one bone per thread and no keys, so the last key frame has to be null,
  // not a frame number.
  host.Set(Field::ThrDiv, "0");
  const std::optional<SummaryReport> report = MakeSummaryReport(host, 0, std::nullopt);
  ASSERT_TRUE(report.has_value());
  EXPECT_NE(ReportJson(*report).find("\"last_key_frame\":null,\"keys\":0,"), std::string::npos);
}

// A bad field or frame count fails the report as it would fail the run: one message, nothing
// written.
TEST(SummaryReport, FailsAsTheRunWould) {
  ScriptedHost host;
  host.Set(Field::SpineDivs, "abc");
  EXPECT_FALSE(MakeSummaryReport(host, 0, "30").has_value());
  EXPECT_EQ(host.Failures,
            std::vector<std::string>{"Spine Divisions: \"abc\" is not a number (type mismatch)"});

  // A fresh host for each case keeps its Failures list down to the one message compared.
  ScriptedHost frames;
  EXPECT_FALSE(MakeSummaryReport(frames, 0, "thirty").has_value());
  EXPECT_EQ(frames.Failures, std::vector<std::string>{
                                 "the frame count: \"thirty\" is not a number (type mismatch)"});
  EXPECT_TRUE(frames.Disk->Files.empty());

  ScriptedHost strict;
  // Only strict reading refuses "20cm"; otherwise the leading 20 would be taken as the length.
  strict.StrictNumbers = true;
  strict.Set(Field::ThrLen, "20cm");
  EXPECT_FALSE(MakeSummaryReport(strict, 0, "30").has_value());
  EXPECT_EQ(strict.Failures, std::vector<std::string>{"Length Between Divisions (thread): "
                                                      "\"20cm\" is not a number (type mismatch)"});
}

}  // namespace
}  // namespace wakegen
