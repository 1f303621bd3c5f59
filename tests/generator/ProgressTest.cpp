#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/GenerationRun.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

// A host that records the progress of the writing and cancels once `cancelAt` bytes are done.
class ProgressHost : public test::ScriptedHost {
 public:
  std::uint64_t CancelAt = UINT64_MAX;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Seen;

  bool Progress(std::uint64_t done, std::uint64_t total) override {
    Seen.emplace_back(done, total);
    return done < CancelAt;
  }
};

// About 15 MB: large enough that the frames run beside the writing of the figure.
void MakeLarge(ProgressHost& host) {
  host.Set(Field::SpineDivs, "200");
  host.Set(Field::SpineLength, "200");
  host.Set(Field::ThrDiv, "150");
  host.Set(Field::Speed, "1");
  host.Frames = "1000";
}

TEST(Progress, CountsTheBytesUpToAboutTheWholeDocument) {
  ProgressHost host;
  MakeLarge(host);
  SessionState session;
  const std::string document = test::Generate(host, session);
  ASSERT_GT(host.Seen.size(), 3u);  // a block at a time
  EXPECT_GT(host.Seen[host.Seen.size() / 2].first, 0u);
  EXPECT_EQ(host.Seen.front().first, 0u);
  for (std::size_t i = 1; i < host.Seen.size(); ++i) {
    EXPECT_GE(host.Seen[i].first, host.Seen[i - 1].first);
    EXPECT_LE(host.Seen[i].first, host.Seen[i].second);
  }
  EXPECT_EQ(host.Seen.back().first, document.size());
  // The expected size is close enough for a progress bar.
  const auto expected = static_cast<double>(host.Seen.front().second);
  EXPECT_NEAR(expected / static_cast<double>(document.size()), 1.0, 0.1);
  ASSERT_TRUE(session.LastWritten.has_value());
  EXPECT_EQ(session.LastWritten->Bytes, document.size());
  EXPECT_EQ(session.LastWritten->Lines, test::Lines(document).size());
}

TEST(Progress, StoppedHalfWayEndsTheRunAsACancel) {
  ProgressHost host;
  MakeLarge(host);
  host.Disk->Files["wake.an8"] = "old\r\n";
  host.CancelAt = 2u << 20;
  SessionState session;
  session.BoneCounter = 7;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Cancelled);
  EXPECT_EQ(host.Disk->Files.at("wake.an8"), "old\r\n");
  EXPECT_EQ(host.Disk->Files.size(), 1u);
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(session.BoneCounter, 7);
  EXPECT_TRUE(host.Failures.empty());
  EXPECT_EQ(host.Captions.back(), "Generate");

  // The next run goes through as if nothing had happened.
  host.CancelAt = UINT64_MAX;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Written);
  EXPECT_EQ(host.Captions.back(), "Done!");
}

TEST(Progress, GltfDocumentsReportAndCancelToo) {
  ProgressHost host;
  MakeLarge(host);
  host.Path = "wake.glb";
  SessionState session;
  const std::string document = test::Generate(host, session);
  ASSERT_GT(host.Seen.size(), 2u);
  // The glTF writer knows its size exactly.
  EXPECT_EQ(host.Seen.front().second, document.size());
  EXPECT_EQ(host.Seen.back().first, document.size());

  ProgressHost cancelling;
  MakeLarge(cancelling);
  cancelling.Path = "wake.glb";
  cancelling.Disk->Files["wake.glb"] = "old";
  cancelling.CancelAt = document.size() / 2;
  SessionState fresh;
  EXPECT_EQ(RunGeneration(cancelling.Request(), cancelling, fresh), RunOutcome::Cancelled);
  EXPECT_EQ(cancelling.Disk->Files.at("wake.glb"), "old");
  EXPECT_EQ(fresh.BoneCounter, 0);
}

}  // namespace
}  // namespace wakegen
