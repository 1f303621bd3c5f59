/*
 * Checks the summary report of a wake against a real run and against fixed expected texts. One
 * group generates the same wake twice, once through a host that only counts bytes and once into a
 * document, and compares sizes and bone numbers. The others pin the JSON and prose forms, the glTF
 * figures with their slow import warning, and the failure messages. Whether a byte counter or a
 * null is passed to MakeSummaryReport decides if the host is asked for a frame count, so the tests
 * pass null where only the wake's own figures matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/SummaryReport.h"
#include "generator/GenerationRun.h"
#include "platform/CountingFileSystem.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::ScriptedHost;

// A host whose documents are only counted, as the command line's is for a summary.
class CountingHost : public ScriptedHost {
 public:
  // Shared with the file systems made below and handed to MakeSummaryReport by the tests, so that
  // the total a run leaves here can be read for the report.
  std::shared_ptr<std::uint64_t> Counted = std::make_shared<std::uint64_t>(0);
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<CountingFileSystem>(Counted);
  }
};

// One wake as the texts a user would type, plus the number its first bone gets. Spine divisions
// and thread length are not listed and keep the host's own values.
struct Sized {
  const char* Name;
  const char* SpineLength;
  const char* ThrDiv;
  const char* Speed;
  const char* Frames;
  std::int32_t FirstBone;
};

class ReportSizeTest : public testing::TestWithParam<Sized> {};

// The size the report gives is the size of the document the same run writes, to the byte.
TEST_P(ReportSizeTest, IsTheSizeOfTheDocument) {
  const Sized& s = GetParam();
  CountingHost counting;
  ScriptedHost writing;
  // The cast gives both list elements one pointer type, without which the braced list would not
  // compile. Both hosts must get identical inputs, or the sizes compared below would belong to
  // different wakes.
  for (ScriptedHost* host : {static_cast<ScriptedHost*>(&counting), &writing}) {
    host->Set(Field::SpineLength, s.SpineLength);
    host->Set(Field::ThrDiv, s.ThrDiv);
    host->Set(Field::Speed, s.Speed);
    host->Frames = s.Frames;
  }
  const std::optional<SummaryReport> report =
      MakeSummaryReport(counting.Request(), counting, s.FirstBone, counting.Counted);
  ASSERT_TRUE(report.has_value()) << (counting.Failures.empty() ? "" : counting.Failures[0]);
  EXPECT_TRUE(counting.Disk->Files.empty()) << "the report writes nothing";
  SessionState session;
  // The report takes its first bone number as an argument, the run takes it from the session. They
  // must agree, since bone numbers are written out in decimal and their digits count towards the
  // size.
  session.BoneCounter = s.FirstBone;
  const std::string document = test::Generate(writing, session);
  ASSERT_FALSE(document.empty());
  EXPECT_EQ(report->DocumentBytes, document.size());
  // The run leaves the counter just past its last bone: for the defaults, 0 + 262 bones gives 262.
  EXPECT_EQ(report->FirstBone + report->Wake.Bones, session.BoneCounter);
}

// The frame counts lie on both sides of the last key: 100 is past the defaults' frame 45, 12 cuts
// keys off. A first bone of 100000 makes the bone numbers six digits long.
INSTANTIATE_TEST_SUITE_P(Wakes, ReportSizeTest,
                         testing::Values(Sized{"Defaults", "20", "5", "5", "100", 0},
                                         Sized{"CutShort", "20", "5", "5", "12", 0},
                                         Sized{"LaterBoneNumbers", "20", "5", "5", "100", 100000},
                                         Sized{"NegativeFrames", "3", "2", "1", "-3", 0},
                                         // Larger than the stream's one-megabyte buffer.
                                         Sized{"SeveralMegabytes", "300", "30", "1", "5000", 7}),
                         [](const testing::TestParamInfo<Sized>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique within the suite.
                           return std::string(param.param.Name);
                         });

TEST(SummaryReport, ForScriptsIsOneJsonObject) {
  CountingHost host;
  const std::optional<SummaryReport> plain = MakeSummaryReport(host.Request(), host, 10, nullptr);
  ASSERT_TRUE(plain.has_value());
  // The figures hang together: 16 spine bones + 41 threads of 6 bones make 262, and numbering from
  // 10 ends at 10 + 262 - 1 = 271. Without a frame count its three dependent entries are null, not
  // zero.
  EXPECT_EQ(ReportJson(*plain),
            "{\"threads\":41,\"pairs\":20,\"unpaired_thread\":true,\"placed_threads\":31,"
            "\"unplaced_threads\":10,\"spine_bones\":16,\"bones_per_thread\":6,\"bones\":262,"
            "\"first_bone\":10,\"last_bone\":271,\"last_key_frame\":45,\"keys\":600,"
            "\"frames\":null,\"keys_cut_off\":null,\"document_bytes\":null}");
  EXPECT_EQ(ReportText(*plain),
            "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; "
            "last key at frame 45");

  EXPECT_TRUE(host.Prompts.empty()) << "without a frame count, no run";
  host.Frames = "30";
  const std::optional<SummaryReport> cut = MakeSummaryReport(host.Request(), host, 0, host.Counted);
  ASSERT_TRUE(cut.has_value());
  const std::string json = ReportJson(*cut);
  EXPECT_NE(json.find(",\"frames\":30,\"keys_cut_off\":100,\"document_bytes\":"), std::string::npos)
      << json;
  EXPECT_TRUE(ReportText(*cut).ends_with(
      "last key at frame 45; frame count 30 cuts off 100 of the 600 keys; the document is " +
      std::to_string(*cut->DocumentBytes) + " bytes"));
  // A key on the last frame itself is kept: with the last key at 45, a count of 45 cuts off
  // nothing.
  host.Frames = "45";
  EXPECT_NE(ReportText(*MakeSummaryReport(host.Request(), host, 0, host.Counted))
                .find("cuts off none of the 600 keys"),
            std::string::npos);
}

// For a glTF, the report tells what the document holds: the joints (the unplaced threads have
// no place in its scene), the skins, and with a frame count the clip and its last key.
TEST(SummaryReport, OfAGltfTellsWhatTheDocumentHolds) {
  CountingHost host;
  host.Path = "wake.glb";
  const std::optional<SummaryReport> plain =
      MakeSummaryReport(host.Request(), host, 0, nullptr, DocumentFormat::Glb);
  ASSERT_TRUE(plain.has_value());
  // Only placed threads become joints: 16 + 31 * 6 = 202, which is the 262 bones less 10 threads
  // of 6.
  EXPECT_EQ(ReportText(*plain),
            "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; "
            "last key at frame 45; 202 joints in 1 skin; the 10 threads not placed are left out: "
            "a glTF scene has no place for them");
  EXPECT_NE(ReportJson(*plain).find(",\"joints\":202,\"skins\":1,\"clip_seconds\":null,"
                                    "\"last_document_key_frame\":null,\"slow_import\":false,"),
            std::string::npos)
      << ReportJson(*plain);

  // The expected clip length corresponds to 24 frames a second: 50 / 24 = 2.0833333, shown as 2.08
  // in the prose.
  host.Frames = "50";
  const std::optional<SummaryReport> run =
      MakeSummaryReport(host.Request(), host, 0, host.Counted, DocumentFormat::Gltf);
  ASSERT_TRUE(run.has_value());
  EXPECT_NE(ReportText(*run).find("; 202 joints in 1 skin; clip 2.08 s; the 10 threads"),
            std::string::npos)
      << ReportText(*run);
  // The clip lasts the 50 frames; the wake's last key stays what the frame prompt offers, and
  // the document's is that of a placed thread.
  EXPECT_NE(ReportJson(*run).find("\"last_key_frame\":45,"), std::string::npos);
  EXPECT_NE(ReportJson(*run).find(",\"clip_seconds\":2.0833333,\"last_document_key_frame\":40,"),
            std::string::npos)
      << ReportJson(*run);
}

// Expected joints are the spine bones plus, for each placed thread, one bone more than its
// divisions.
struct JointsCase {
  const char* Name;
  const char* SpineDivs;
  const char* ThrDiv;
  std::int64_t Joints;
  bool Slow;
};

class SlowImport : public testing::TestWithParam<JointsCase> {};

// Engines import a glTF of more than 10 000 joints slowly: the report says so before anything
// is written, and only then.
TEST_P(SlowImport, WarnedAboveTenThousandJoints) {
  const JointsCase& c = GetParam();
  ScriptedHost host;
  host.Set(Field::SpineDivs, c.SpineDivs);
  host.Set(Field::ThrDiv, c.ThrDiv);
  const std::optional<SummaryReport> report =
      MakeSummaryReport(host.Request(), host, 0, nullptr, DocumentFormat::Glb);
  // The && keeps the glTF part from being looked up on an empty report.
  ASSERT_TRUE(report.has_value() && report->Gltf.has_value());
  EXPECT_EQ(report->Gltf->Joints, c.Joints);
  const std::string text = ReportText(*report);
  // Comparing the search result with the flag tests both directions: the warning must appear when
  // slow and be absent otherwise.
  EXPECT_EQ(
      text.find("engines import a glTF of more than 10 000 joints slowly") != std::string::npos,
      c.Slow)
      << text;
  EXPECT_NE(ReportJson(*report).find(c.Slow ? "\"slow_import\":true" : "\"slow_import\":false"),
            std::string::npos);
  EXPECT_TRUE(host.Disk->Files.empty());
}

// The middle rows sit on either side of the limit: one spine bone and one placed thread give 1 +
// 9999 = 10000, still quiet, and 1 + 10000 = 10001, warned. ManyThreads passes it by thread count:
// 16 + 31 * 323 = 10029.
INSTANTIATE_TEST_SUITE_P(Wakes, SlowImport,
                         testing::Values(JointsCase{"Defaults", "15", "5", 202, false},
                                         JointsCase{"TenThousand", "0", "9998", 10000, false},
                                         JointsCase{"TenThousandAndOne", "0", "9999", 10001, true},
                                         JointsCase{"ManyThreads", "15", "322", 10029, true}),
                         [](const testing::TestParamInfo<JointsCase>& param) {
                           return std::string(param.param.Name);
                         });

// Threads of zero divisions carry no keys, so there is no last key frame to give; null keeps that
// apart from a last key at frame 0.
TEST(SummaryReport, WithoutKeysSaysNull) {
  ScriptedHost host;
  host.Set(Field::ThrDiv, "0");
  const std::optional<SummaryReport> report = MakeSummaryReport(host.Request(), host, 0, nullptr);
  ASSERT_TRUE(report.has_value());
  EXPECT_NE(ReportJson(*report).find("\"last_key_frame\":null,\"keys\":0,"), std::string::npos);
}

// A bad field or frame count fails the report as it would fail the run: one message, nothing
// written.
TEST(SummaryReport, FailsAsTheRunWould) {
  CountingHost host;
  host.Set(Field::SpineDivs, "abc");
  EXPECT_FALSE(MakeSummaryReport(host.Request(), host, 0, host.Counted).has_value());
  EXPECT_EQ(host.Failures,
            std::vector<std::string>{"Spine Divisions: \"abc\" is not a number (type mismatch)"});

  // The fields are good here, so the failure comes from the answer to the frame prompt, which is
  // asked because a counter is passed.
  CountingHost frames;
  frames.Frames = "thirty";
  EXPECT_FALSE(MakeSummaryReport(frames.Request(), frames, 0, frames.Counted).has_value());
  EXPECT_EQ(frames.Failures, std::vector<std::string>{
                                 "the frame count: \"thirty\" is not a number (type mismatch)"});

  CountingHost strict;
  // Thread fields take text that is not a number unless strict numbers are on, so this case needs
  // the switch to fail.
  strict.StrictNumbers = true;
  strict.Set(Field::ThrLen, "20cm");
  EXPECT_FALSE(MakeSummaryReport(strict.Request(), strict, 0, strict.Counted).has_value());
  EXPECT_EQ(strict.Failures, std::vector<std::string>{"Length Between Divisions (thread): "
                                                      "\"20cm\" is not a number (type mismatch)"});
}

}  // namespace
}  // namespace wakegen
