// The run makes its keys while the figure is written and writes on a thread of its own; its
// documents must be those of the same steps taken one after the other.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "an8/Figure.h"
#include "animation/FrameLoop.h"
#include "generator/Conversions.h"
#include "generator/DocumentProcedures.h"
#include "generator/WakeBuild.h"
#include "skeleton/Spine.h"
#include "support/Golden.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using Wake = test::WakeTexts;

test::ScriptedHost HostFor(const Wake& wake) {
  test::ScriptedHost host;
  host.Set(wake);
  return host;
}

// The document of the run's steps taken one at a time: every frame with the plain loop, and
// only then the figure and the tracks.
std::string OneStepAtATime(const Wake& wake) {
  test::ScriptedHost host = HostFor(wake);
  SessionState session;
  session.FileSystem = host.CreateFileSystem();
  const Target target = OpenTarget(session, {}, *host.Path);
  const WakePlan plan = ReadFields(host.Request(), session.BoneCounter);
  Spine spine;
  spine.Init(plan.SpineDivisions, plan.SpineLength);
  std::vector<Thread> threads =
      BuildThreads(plan.LastThreadIndex, plan.Values, session.BoneCounter);
  const std::int32_t frames = StrictInteger(wake.Frames, "frames");
  RunFramesPlain(threads, frames, plan.Values.Speed);
  WriteFigureOpen(*target.Stream);
  WriteOut(spine, threads, *target.Stream, session.BoneCounter);
  WriteSequence(threads, frames, *target.Stream);
  CloseDocument(*target.Stream);
  return host.Document();
}

// A wake, and the processors the host says the run may use (0: not known).
class OverlapRun : public testing::TestWithParam<std::tuple<Wake, std::uint32_t>> {};

TEST_P(OverlapRun, WritesTheBytesOfTheSerialRun) {
  const auto& [wake, cores] = GetParam();
  test::ScriptedHost host = HostFor(wake);
  host.Cores = cores;
  SessionState session;
  const std::string document = test::Generate(host, session);
  EXPECT_TRUE(test::SameDocument(OneStepAtATime(wake), document));
}

// Rows from one block to many, waves cut short by the last frame, chains that hang nowhere.
const Wake kWakes[] = {
    {"DefaultTexts", "15", "20", "5", "20", "5", "100"},
    {"SeveralBlocks", "100", "200", "50", "20", "1", "1000"},
    // Large enough for the frames to run beside the figure.
    {"FramesBesideTheFigure", "200", "400", "60", "20", "1", "2000"},
    {"WavesCutShort", "50", "100", "100", "20", "2", "60"},
    {"ChainsBeyondTheSpine", "3", "100", "20", "20", "1", "500"},
    {"SlowWaves", "10", "50", "30", "20", "7", "2000"},
    {"NoFrames", "10", "20", "10", "20", "1", "-5"},
};

INSTANTIATE_TEST_SUITE_P(Table, OverlapRun,
                         testing::Combine(testing::ValuesIn(kWakes), testing::Values(0u, 1u, 2u)),
                         [](const testing::TestParamInfo<OverlapRun::ParamType>& param) {
                           const std::uint32_t cores = std::get<1>(param.param);
                           return std::string(std::get<0>(param.param).Name) + (cores == 0 ? ""
                                                                                : cores == 1
                                                                                    ? "OnOneCore"
                                                                                    : "OnTwoCores");
                         });

// A glTF document made on one processor, on two, or on the threads of a machine of several
// holds the same bytes: the pieces go in their order however many threads make them.
TEST(OverlapRun, GltfOnAnyNumberOfProcessorsIsTheSame) {
  const Wake wake = {"SeveralSkins", "100", "200", "120", "20", "1", "400"};
  for (const char* path : {"wake.glb", "wake.gltf"}) {
    std::string documents[3];
    for (const std::uint32_t cores : {0u, 1u, 2u}) {
      test::ScriptedHost host = HostFor(wake);
      host.Path = path;
      host.Cores = cores;
      SessionState session;
      documents[cores] = test::Generate(host, session);
    }
    ASSERT_FALSE(documents[0].empty()) << path;
    EXPECT_TRUE(documents[1] == documents[0]) << path << " on one processor";
    EXPECT_TRUE(documents[2] == documents[0]) << path << " on two";
  }
}

TEST(OverlapRun, WriteFailingMidDocumentKeepsTheOldFile) {
  test::ScriptedHost host = HostFor(kWakes[1]);
  host.Disk->Files[*host.Path] = "old";
  host.Disk->SizeLimit = 1 << 20;  // the document is several times larger
  SessionState session;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1u);
  EXPECT_EQ(host.Failures[0], "cannot write \"wake.an8\": File too large (file error)");
  EXPECT_EQ(host.Disk->Files.at(*host.Path), "old");
  EXPECT_EQ(host.Disk->Files.size(), 1u);
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(session.BoneCounter, 0);
  EXPECT_EQ(session.LastWritten, std::nullopt);
}

}  // namespace
}  // namespace wakegen
