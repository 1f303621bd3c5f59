#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "an8/MeshObject.h"
#include "generator/GenerationRun.h"
#include "generator/WakeModel.h"
#include "platform/MemoryFileSystem.h"
#include "support/Golden.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;
using test::ScriptedHost;

struct MeshCase {
  test::WakeTexts Texts;
  std::int32_t FirstBone;
  bool SecondRun;  // the document of the second run in one program
};

ScriptedHost HostFor(const MeshCase& c, bool mesh) {
  ScriptedHost host;
  host.Set(c.Texts);
  host.Mesh = mesh;
  return host;
}

std::string DocumentOf(const MeshCase& c, bool mesh) {
  ScriptedHost host = HostFor(c, mesh);
  SessionState session;
  session.BoneCounter = c.FirstBone;
  if (c.SecondRun) {
    test::Generate(host, session);
  }
  return test::Generate(host, session);
}

bool IsWeightLine(const std::string& line) { return line.starts_with("weightedby { "); }

// The number in `text` right after `prefix`, where `text` starts with it.
std::optional<long> NumberAfter(const std::string& text, const std::string& prefix) {
  if (!text.starts_with(prefix)) {
    return std::nullopt;
  }
  return std::stol(text.substr(prefix.size()));
}

TEST(MeshDocument, WritesTheSmallExampleByteForByte) {
  const MeshCase example{test::kExampleTexts, 0, false};
  ScriptedHost host = HostFor(example, true);
  SessionState session;
  EXPECT_TRUE(test::SameDocument(test::Golden("example-mesh.an8"), test::Generate(host, session)));
  EXPECT_EQ(session.BoneCounter, 8);
  EXPECT_EQ(host.Captions, test::kRunCaptions);
}

// Nothing reaches the document before the frame loop has run, with or without the mesh.
TEST(MeshDocument, CancelledFramePromptLeavesNothing) {
  ScriptedHost host;
  host.Mesh = true;
  host.Frames.reset();
  host.Disk->Files["wake.an8"] = "old\r\n";
  SessionState session;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Cancelled);
  EXPECT_EQ(host.Disk->Files.at("wake.an8"), "old\r\n");
}

// The room check before writing counts no more than the chunk takes, and not much less.
TEST(MeshDocument, LeastBytesBoundTheChunk) {
  for (const char* divisions : {"-1", "1", "15"}) {
    ScriptedHost host;
    host.Set(Field::SpineDivs, divisions);
    const WakeSurface surface = BuildWakeModel(host.Request(), 0).Surface();
    auto disk = std::make_shared<MemoryDisk>();
    MemoryFileSystem files(disk);
    auto out = files.CreateTextFile("chunk");
    WriteMeshObject(surface, *out);
    out->Close();
    const auto written = static_cast<double>(disk->Files.at("chunk").size());
    EXPECT_LE(LeastMeshBytes(surface), written) << divisions;
    EXPECT_GE(LeastMeshBytes(surface), 0.75 * written) << divisions;
  }
}

class MeshDocumentTest : public testing::TestWithParam<MeshCase> {};

// The object chunk comes first and is well formed; the figure follows it unchanged except for
// the root bone's weight lines, which name exactly the thread bones of the figure.
TEST_P(MeshDocumentTest, ObjectChunkAndWeightLines) {
  const std::vector<std::string> lines = Lines(DocumentOf(GetParam(), true));
  const std::vector<std::string> plain = Lines(DocumentOf(GetParam(), false));
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.front(), "object { \"object01\"");

  // Braces balance within the chunk (none inside its strings), which ends right before the
  // figure-open line.
  std::size_t end = 0;
  long depth = 0;
  for (; end < lines.size(); ++end) {
    for (const char ch : lines[end]) {
      depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
      ASSERT_GE(depth, 0) << "line " << end + 1;
    }
    if (depth == 0) {
      break;
    }
  }
  ASSERT_LT(end + 1, lines.size());
  EXPECT_EQ(lines[end + 1], "figure { \"WakeMesh \"");

  // Points, then faces of four existing points each.
  const auto points =
      std::find(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(end), "points {");
  const auto faces = std::find(points, lines.begin() + static_cast<std::ptrdiff_t>(end), "faces {");
  ASSERT_NE(faces, lines.begin() + static_cast<std::ptrdiff_t>(end));
  const std::ptrdiff_t pointCount = faces - points - 2;  // between "points {" and its "}"
  ASSERT_EQ(*(faces - 1), "}");
  for (auto it = points + 1; it != faces - 1; ++it) {
    double x = 0, y = 0, z = 0;
    char open = 0, close = 0;
    std::istringstream in(*it);
    ASSERT_TRUE(in >> open >> x >> y >> z >> close) << *it;
    EXPECT_EQ(open, '(');
    EXPECT_EQ(close, ')');
    EXPECT_EQ(z, 0);
  }
  long faceCount = 0;
  for (auto it = faces + 1; *it != "}"; ++it, ++faceCount) {
    ASSERT_TRUE(it->starts_with("4 1 0 -1 ( (")) << *it;
    std::string text = it->substr(10);
    std::set<long> seen;
    for (int k = 0; k < 4; ++k) {
      const auto at = text.find('(');
      ASSERT_NE(at, std::string::npos) << *it;
      const long index = std::stol(text.substr(at + 1));
      EXPECT_GE(index, 0) << *it;
      EXPECT_LT(index, pointCount) << *it;
      seen.insert(index);
      text = text.substr(at + 1);
    }
    EXPECT_EQ(seen.size(), 4u) << *it;
  }

  // The weight lines and the thread bones of the figure are the same names, each once.
  std::multiset<long> weights;
  std::set<long> threadBones;
  for (std::size_t i = end + 1; i < lines.size(); ++i) {
    if (const auto n = NumberAfter(lines[i], "weightedby { \" bone ")) {
      weights.insert(*n);
    }
    if (const auto n = NumberAfter(lines[i], "bone { \" bone ")) {
      threadBones.insert(*n);
    }
  }
  EXPECT_EQ(std::set<long>(weights.begin(), weights.end()), threadBones);
  EXPECT_EQ(weights.size(), threadBones.size());

  // Apart from the chunk and the weight lines, the document is the one without the mesh.
  std::vector<std::string> rest(lines.begin() + static_cast<long>(end) + 1, lines.end());
  std::vector<std::string> expected = plain;
  std::erase_if(rest, IsWeightLine);
  std::erase_if(expected, IsWeightLine);
  EXPECT_EQ(rest, expected);
}

const MeshCase kMeshCases[] = {
    {test::kExampleTexts, 0, false},
    {{"Defaults", "15", "20", "5", "20", "5", "100"}, 0, false},
    {{"FirstBone262", "15", "20", "5", "20", "5", "100"}, 262, false},
    {{"SecondRun", "15", "20", "5", "20", "5", "100"}, 0, true},
    {{"RootOnly", "0", "3", "4", "10", "2", "30"}, 0, false},
    {{"NoSpine", "-1", "3", "4", "10", "2", "30"}, 0, false},
    {{"UnpairedThread", "4", "2.5", "3", "7", "2", "30"}, 0, false},
    {{"SpineLengthZero", "3", "0.4", "2", "10", "1", "30"}, 0, false},
    {{"NegativeThreadLength", "3", "2", "3", "-8", "0", "12"}, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Table, MeshDocumentTest, testing::ValuesIn(kMeshCases),
                         [](const auto& row) { return std::string(row.param.Texts.Name); });

}  // namespace
}  // namespace wakegen
