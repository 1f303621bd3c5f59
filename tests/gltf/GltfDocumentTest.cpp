#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generator/WakeModel.h"
#include "gltf/BonePlaces.h"
#include "gltf/GltfDocument.h"
#include "gltf/GltfNodes.h"
#include "platform/MemoryFileSystem.h"
#include "support/Golden.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::ScriptedHost;

std::uint32_t U32At(std::string_view bytes, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(bytes[at])} |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8 |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 16 |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])} << 24;
}

// The chunks of a .glb, checked against the frame the format prescribes.
struct Glb {
  std::string_view Json;  // with its padding
  std::string_view Bin;   // with its padding; empty when the file has no BIN chunk
};
Glb Chunks(std::string_view file) {
  Glb glb;
  EXPECT_GE(file.size(), 20U);
  EXPECT_EQ(file.substr(0, 4), "glTF");
  EXPECT_EQ(U32At(file, 4), 2U);
  EXPECT_EQ(U32At(file, 8), file.size());
  const std::uint32_t jsonLength = U32At(file, 12);
  EXPECT_EQ(jsonLength % 4, 0U);
  EXPECT_EQ(file.substr(16, 4), "JSON");
  glb.Json = file.substr(20, jsonLength);
  const std::size_t bin = 20 + std::size_t{jsonLength};
  if (bin < file.size()) {
    const std::uint32_t binLength = U32At(file, bin);
    EXPECT_EQ(binLength % 4, 0U);
    EXPECT_EQ(file.substr(bin + 4, 4), std::string_view("BIN\0", 4));
    EXPECT_EQ(bin + 8 + binLength, file.size());
    glb.Bin = file.substr(bin + 8);
  }
  return glb;
}

// The number after `"byteLength":` in the buffers entry of a glTF JSON.
std::uint64_t BufferLength(std::string_view json) {
  constexpr std::string_view kKey = "\"buffers\":[{\"byteLength\":";
  const std::size_t at = json.find(kKey);
  return at == std::string_view::npos ? 0
                                      : std::stoull(std::string(json.substr(at + kKey.size(), 20)));
}

std::string Decoded(std::string_view base64) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : base64) {
    if (c == '=') {
      break;
    }
    group = group << 6 | static_cast<std::uint32_t>(kDigits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((group >> bits) & 0xFF));
    }
  }
  return bytes;
}

std::string Written(ScriptedHost& host) {
  SessionState session;
  return test::Generate(host, session);
}

TEST(Gltf, ExampleAsGltfByteForByte) {
  ScriptedHost host;
  host.Set(test::kExampleTexts);
  host.Path = "example.gltf";
  SessionState session;
  EXPECT_TRUE(test::SameDocument(test::Golden("example.gltf"), test::Generate(host, session)));
  // The run is the same run: its prompts, captions and numbering.
  EXPECT_EQ(session.BoneCounter, 8);
  EXPECT_EQ(host.Prompts, test::kRunPrompts);
  EXPECT_EQ(host.Captions, test::kRunCaptions);
}

TEST(Gltf, GlbFrameAndPadding) {
  ScriptedHost host;
  host.Frames = "100";
  host.Path = "wake.glb";
  const std::string file = Written(host);
  const Glb glb = Chunks(file);
  const std::size_t end = glb.Json.find_last_not_of(' ');
  ASSERT_NE(end, std::string_view::npos);
  EXPECT_EQ(glb.Json.substr(end, 1), "\n");  // the JSON ends in its newline, then only spaces
  EXPECT_LT(glb.Json.size() - end - 1, 4U);
  const std::uint64_t buffer = BufferLength(glb.Json);
  ASSERT_GT(buffer, 0U);
  EXPECT_EQ(glb.Bin.size(), (buffer + 3) / 4 * 4);
  EXPECT_EQ(glb.Bin.substr(buffer).find_first_not_of('\0'), std::string_view::npos);
}

TEST(Gltf, SameTextsSameBytesInBothForms) {
  ScriptedHost host;
  host.Frames = "100";
  host.Set(Field::Speed, "3");
  host.Path = "wake.glb";
  const std::string glb = Written(host);
  EXPECT_EQ(Written(host), glb);
  host.Path = "wake.gltf";
  const std::string gltf = Written(host);
  EXPECT_EQ(Written(host), gltf);

  // The .gltf is the .glb's JSON with the BIN chunk embedded as base64.
  const Glb chunks = Chunks(glb);
  const std::string uri = ",\"uri\":\"data:application/octet-stream;base64,";
  const std::size_t at = gltf.find(uri);
  ASSERT_NE(at, std::string::npos);
  const std::size_t close = gltf.find('"', at + uri.size());
  ASSERT_EQ(gltf.substr(close), "\"}]}\n");
  EXPECT_EQ(gltf.substr(0, at) + "}]}\n",
            std::string(chunks.Json.substr(0, chunks.Json.find_last_not_of(' ') + 1)));
  const std::string bin =
      Decoded(std::string_view(gltf).substr(at + uri.size(), close - at - uri.size()));
  EXPECT_EQ(bin.size(), BufferLength(gltf));
  EXPECT_EQ(bin, chunks.Bin.substr(0, bin.size()));
}

// The pieces made beside the writing thread come out in order: with several skins and
// thousands of bones (several pieces of every section), the bytes are those of one thread.
TEST(Gltf, PiecesMadeBesideGiveTheSameBytes) {
  ScriptedHost host;
  host.Set(Field::SpineDivs, "60");
  host.Set(Field::ThrDiv, "100");
  const WakeScene scene = BuildWakeModel(host.Request(), 0, 200);
  ASSERT_GT(scene.BoneCount(), 3000U);
  const auto written = [&](DocumentFormat format, std::size_t threads) {
    auto disk = std::make_shared<MemoryDisk>();
    MemoryFileSystem files(disk);
    auto stream = files.CreateTextFile("out");
    const GltfDocument document(scene, {format, 24, 2500, threads});
    EXPECT_GT(document.Parts().size(), 1U);
    document.Write(*stream);
    stream->Close();
    EXPECT_EQ(disk->Files.at("out").size(), document.FileBytes());
    return disk->Files.at("out");
  };
  for (DocumentFormat format : {DocumentFormat::Glb, DocumentFormat::Gltf}) {
    const std::string alone = written(format, 1);
    EXPECT_EQ(written(format, 4), alone);
    EXPECT_EQ(written(format, 3), alone);
  }
}

// A .glb the format cannot hold, 200 M bones in one chain, is refused as soon as the path
// says the format, before the frames are asked for or any thread is built; the target stays.
TEST(Gltf, TooLargeForTheFormatFailsBeforeTheWork) {
  ScriptedHost host;
  host.Set(Field::SpineDivs, "0");
  host.Set(Field::SpineLength, "0");
  host.Set(Field::ThrDiv, "200000000");
  host.Path = "wake.glb";
  host.Disk->Files["wake.glb"] = "before";
  SessionState session;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  ASSERT_EQ(host.Failures.size(), 1U);
  EXPECT_TRUE(host.Failures[0].starts_with("the .glb would take at least ")) << host.Failures[0];
  EXPECT_TRUE(host.Failures[0].ends_with(", more than the 4295 MB a .glb can hold (too large)"))
      << host.Failures[0];
  EXPECT_EQ(host.Prompts, std::vector<std::string>{test::kRunPrompts[0]});
  EXPECT_EQ(host.Disk->Files.at("wake.glb"), "before");
}

struct FormatCase {
  const char* Name;
  const char* Path;
  std::optional<DocumentFormat> Override;
  std::string_view Start;  // how the document begins
};

class FormatChoiceTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatChoiceTest, PathOrOverrideDecides) {
  ScriptedHost host;
  host.Path = GetParam().Path;
  host.Format = GetParam().Override;
  SessionState session;
  const std::string document = test::Generate(host, session);
  EXPECT_EQ(document.substr(0, GetParam().Start.size()), GetParam().Start);
  EXPECT_EQ(session.BoneCounter, 262);  // the numbering goes on as after the .an8
}

const FormatCase kFormats[] = {
    {"GlbByExtension", "wake.glb", std::nullopt, "glTF"},
    {"GlbUpperCase", "WAKE.GLB", std::nullopt, "glTF"},
    {"GltfByExtension", "wake.gltf", std::nullopt, "{\"asset\":"},
    {"An8ByExtension", "wake.an8", std::nullopt, "figure { \"WakeMesh \"\r\n"},
    {"OtherNameIsAn8", "wake.txt", std::nullopt, "figure { \"WakeMesh \"\r\n"},
    {"OverrideGlb", "wake.an8", DocumentFormat::Glb, "glTF"},
    {"OverrideAn8", "wake.glb", DocumentFormat::An8, "figure { \"WakeMesh \"\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Table, FormatChoiceTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& row) {
                           return std::string(row.param.Name);
                         });

TEST(Gltf, KeyTimesAreFramesOverTheFrameRate) {
  ScriptedHost host;
  host.Set(test::kExampleTexts);
  host.Path = "wake.gltf";
  host.Fps = 30;
  const std::string document = Written(host);
  // The example's keys are at frame 2: 2 / 30 s (2 / 24 s with the default rate), held to the
  // end of its 3 frames, 3 / 30 s.
  EXPECT_NE(document.find("\"count\":2,\"max\":[0.1],\"min\":[0.06666667]"), std::string::npos);
  EXPECT_NE(document.find("\"extras\":{\"frames\":3,\"framesPerSecond\":30}"), std::string::npos);
}

// The clip lasts the frame count: every list of key times ends at frames / fps, with a key held
// there where the wave's last key comes earlier; a key at the end is not repeated.
struct ClipCase {
  const char* Name;
  test::WakeTexts Texts;
  std::int32_t Fps;
  const char* EndTime;  // the shortest text of the float frames / fps
  std::size_t Keys;     // when not 0, the keys each list of times holds
};
class ClipLengthTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipLengthTest, EveryChannelLastsTheFrameCount) {
  const ClipCase& row = GetParam();
  ScriptedHost host;
  host.Set(row.Texts);
  host.Path = "wake.gltf";
  host.Fps = row.Fps;
  const std::string document = Written(host);
  const std::string maximum = std::string(",\"max\":[") + row.EndTime + "],";
  std::size_t lists = 0;
  for (std::size_t at = document.find("\"type\":\"SCALAR\"}"); at != std::string::npos;
       at = document.find("\"type\":\"SCALAR\"}", at + 1)) {
    const std::size_t start = document.rfind("{\"bufferView\"", at);
    const std::string accessor = document.substr(start, at - start);
    if (accessor.find("\"max\"") == std::string::npos) {
      continue;  // triangle indices
    }
    ++lists;
    EXPECT_NE(accessor.find(maximum), std::string::npos) << accessor;
    if (row.Keys != 0) {
      EXPECT_NE(accessor.find(",\"count\":" + std::to_string(row.Keys) + ","), std::string::npos)
          << accessor;
    }
  }
  EXPECT_GT(lists, 0U);
}

const ClipCase kClips[] = {
    {"Defaults", {"d", "15", "20", "5", "20", "5", "100"}, 24, "4.1666665", 0},
    {"ThirtyFps", {"d", "15", "20", "5", "20", "5", "100"}, 30, "3.3333333", 0},
    {"FramesCutTheKeys", {"d", "15", "20", "5", "20", "5", "30"}, 24, "1.25", 0},
    {"Example", {"e", "1", "1", "1", "20", "1", "3"}, 24, "0.125", 2},
    {"LastKeyAtTheEnd", {"e", "1", "1", "1", "20", "1", "2"}, 24, "0.083333336", 1},
};
INSTANTIATE_TEST_SUITE_P(Table, ClipLengthTest, testing::ValuesIn(kClips),
                         [](const testing::TestParamInfo<ClipCase>& row) {
                           return std::string(row.param.Name);
                         });

TEST(Gltf, NoBoneNoNodes) {
  ScriptedHost host;
  host.Set(Field::SpineDivs, "-1");
  host.Path = "wake.glb";
  const std::string file = Written(host);
  const Glb glb = Chunks(file);
  EXPECT_TRUE(glb.Bin.empty());
  EXPECT_EQ(glb.Json.substr(0, glb.Json.find_last_not_of(' ') + 1),
            "{\"asset\":{\"generator\":\"wakegen\",\"version\":\"2.0\"},\n"
            "\"scene\":0,\"scenes\":[{}]}\n");
}

TEST(Gltf, NoTrackNoAnimation) {
  ScriptedHost host;
  host.Frames = "-3";
  host.Path = "wake.gltf";
  const std::string document = Written(host);
  EXPECT_EQ(document.find("\"animations\""), std::string::npos);
  EXPECT_NE(document.find("\"skins\""), std::string::npos);
}

TEST(Gltf, PlannedSizeIsTheFileSize) {
  // The room check asks for exactly the bytes the document takes: one byte less fails.
  for (const auto& [path, upright] : {std::pair{"wake.glb", false}, std::pair{"wake.gltf", false},
                                      std::pair{"wake.glb", true}, std::pair{"wake.gltf", true}}) {
    SCOPED_TRACE(std::string(path) + (upright ? " upright" : ""));
    ScriptedHost host;
    host.Frames = "100";
    host.Path = path;
    host.Upright = upright;
    const std::size_t size = Written(host).size();
    host.Disk->Files.clear();
    host.Disk->FreeBytes = size;
    EXPECT_EQ(Written(host).size(), size);
    host.Disk->Files.clear();
    host.Disk->FreeBytes = size - 1;
    EXPECT_EQ(Written(host), "");
    ASSERT_EQ(host.Failures.size(), 1U);
    EXPECT_NE(host.Failures[0].find("(too large)"), std::string::npos) << host.Failures[0];
  }
}

TEST(Gltf, LyingTurnsTheRootAndTheBindPoseUprightNeither) {
  // By default the root node "wake" lays the rig on the ground plane with an exact matrix, and
  // the surface's bind pose lies with it: the example's sheet, 80 wide and 1 along the spine
  // (+Y) in the rig, runs along -Z. Upright, the root holds the bones unturned. The bones' own
  // nodes are the same either way.
  ScriptedHost host;
  host.Set(test::kExampleTexts);
  host.Path = "wake.gltf";
  const std::string lying = Written(host);
  host.Disk->Files.clear();
  host.Upright = true;
  const std::string upright = Written(host);
  EXPECT_NE(lying.find("{\"name\":\"wake\",\"matrix\":[1,0,0,0,0,0,-1,0,0,1,0,0,0,0,0,1],"
                       "\"children\":[0]}"),
            std::string::npos);
  EXPECT_NE(upright.find("{\"name\":\"wake\",\"children\":[0]}"), std::string::npos);
  EXPECT_NE(lying.find("\"max\":[40,0,0],\"min\":[-40,0,-1],\"type\":\"VEC3\""), std::string::npos);
  EXPECT_NE(upright.find("\"max\":[40,1,0],\"min\":[-40,0,0],\"type\":\"VEC3\""),
            std::string::npos);
  const auto boneNodes = [](const std::string& document) {
    const std::size_t start = document.find("\"nodes\":[\n");
    return document.substr(start, document.find("{\"name\":\"object01\"") - start);
  };
  EXPECT_EQ(boneNodes(lying), boneNodes(upright));
  // The scene's roots: the node "wake", then the mesh's node.
  EXPECT_NE(lying.find("\"scenes\":[{\"nodes\":[9,8]}]"), std::string::npos);
}

TEST(Gltf, FailedWriteKeepsTheOldFile) {
  ScriptedHost host;
  host.Frames = "100";
  host.Path = "wake.glb";
  host.Disk->Files["wake.glb"] = "old";
  host.Disk->SizeLimit = 10000;  // the write fails half way
  SessionState session;
  session.BoneCounter = 5;
  EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Failed);
  EXPECT_EQ(host.Disk->Files.at("wake.glb"), "old");
  EXPECT_EQ(host.Disk->Unfinished, 0);
  EXPECT_EQ(session.BoneCounter, 5);
  ASSERT_EQ(host.Failures.size(), 1U);
  EXPECT_NE(host.Failures[0].find("cannot write \"wake.glb\""), std::string::npos);
  EXPECT_EQ(host.Captions.back(), "Generate");
}

// Splitting the surface into skins: every quad in exactly one part, every vertex in one at
// least, no part over the limit, and every weight naming a joint of its own part.
class SkinSplitTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(SkinSplitTest, PartsCoverTheSurfaceWithinTheLimit) {
  ScriptedHost host;
  const WakeScene scene = BuildWakeModel(host.Request(), 0, 100);
  const WakeSurface surface = scene.Surface();
  const std::uint32_t limit = GetParam();
  const std::vector<SkinPart> parts = SplitIntoSkins(surface, scene.BoneCount(), limit);
  ASSERT_FALSE(parts.empty());
  std::int64_t quads = 0;
  std::set<std::uint32_t> vertices;
  for (const SkinPart& part : parts) {
    EXPECT_EQ(part.QuadBegin, quads);
    quads = part.QuadEnd;
    EXPECT_LE(part.Joints.size(), limit);
    for (std::int64_t q = part.QuadBegin; q < part.QuadEnd; ++q) {
      for (std::int64_t v : surface.Quad(q)) {
        ASSERT_TRUE(part.Vertices.Contains(v));
      }
    }
    for (std::uint32_t v : part.Vertices) {
      vertices.insert(v);
      const VertexWeights weights = surface.Weights(v);
      for (std::size_t k = 0; k < weights.Count; ++k) {
        const std::uint32_t j = part.JointIndex(weights.Bones[k].Bone);
        ASSERT_LT(j, part.Joints.size());
        EXPECT_EQ(part.Joints[j], weights.Bones[k].Bone);
      }
    }
  }
  EXPECT_EQ(quads, surface.QuadCount());
  EXPECT_EQ(static_cast<std::int64_t>(vertices.size()), surface.VertexCount());
  if (limit >= scene.BoneCount()) {
    EXPECT_EQ(parts.size(), 1U);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, SkinSplitTest, testing::Values(16U, 50U, 65536U));

// Threads finding the rows' bones beside the split change nothing: over a surface split into
// many parts, the parts are those of the split alone, for one thread and for more.
TEST(Gltf, SplitWithRowBonesFoundBesideGivesTheSameParts) {
  ScriptedHost host;
  host.Set(Field::SpineDivs, "100");
  host.Set(Field::SpineLength, "100");
  host.Set(Field::ThrDiv, "400");
  const WakeScene scene = BuildWakeModel(host.Request(), 0, 200);
  const WakeSurface surface = scene.Surface();
  // Enough vertices for four threads to take rows each (16 384 at least a thread).
  ASSERT_GE(surface.VertexCount(), 4 * 16384);
  const auto numbers = [](const NumberRuns& runs) {
    return std::vector<std::uint32_t>(runs.begin(), runs.end());
  };
  for (const std::uint32_t limit : {16U, 700U, 5000U}) {
    const std::vector<SkinPart> alone = SplitIntoSkins(surface, scene.BoneCount(), limit);
    ASSERT_GT(alone.size(), 1U);
    for (const std::size_t threads : {1U, 3U}) {
      const std::vector<SkinPart> parts =
          SplitIntoSkins(surface, scene.BoneCount(), limit, threads);
      ASSERT_EQ(parts.size(), alone.size()) << limit << " " << threads;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        EXPECT_EQ(parts[p].QuadBegin, alone[p].QuadBegin);
        EXPECT_EQ(parts[p].QuadEnd, alone[p].QuadEnd);
        EXPECT_EQ(numbers(parts[p].Vertices), numbers(alone[p].Vertices));
        EXPECT_EQ(numbers(parts[p].Joints), numbers(alone[p].Joints));
        EXPECT_EQ(parts[p].Min, alone[p].Min);
        EXPECT_EQ(parts[p].Max, alone[p].Max);
      }
    }
  }
}

// The split by its rule alone, a quad at a time from every vertex's weights: a new part where
// the quad's new vertices would bring the part past the limit; then the vertices no quad uses.
std::vector<SkinPart> SplitQuadByQuad(const WakeSurface& surface, std::uint32_t limit) {
  std::vector<SkinPart> parts;
  std::set<std::int64_t> vertices;
  std::set<std::int64_t> joints;
  std::int64_t quadBegin = 0;
  const auto close = [&](std::int64_t quadEnd) {
    SkinPart& part = parts.emplace_back();
    part.QuadBegin = quadBegin;
    part.QuadEnd = quadEnd;
    part.Min.fill(std::numeric_limits<float>::max());
    part.Max.fill(std::numeric_limits<float>::lowest());
    for (const std::int64_t v : vertices) {
      part.Vertices.Add(static_cast<std::uint32_t>(v));
      const Vec3 point = surface.Point(v);
      const std::array<float, 3> p = {static_cast<float>(point.X), static_cast<float>(point.Y),
                                      static_cast<float>(point.Z)};
      for (std::size_t axis = 0; axis < 3; ++axis) {
        part.Min[axis] = std::min(part.Min[axis], p[axis]);
        part.Max[axis] = std::max(part.Max[axis], p[axis]);
      }
    }
    for (const std::int64_t j : joints) {
      part.Joints.Add(static_cast<std::uint32_t>(j));
    }
    vertices.clear();
    joints.clear();
  };
  bool open = false;
  std::int64_t quadEnd = 0;
  // The joints the unit's vertices would add to the part.
  const auto fresh = [&](const std::vector<std::int64_t>& unit) {
    std::set<std::int64_t> bones;
    for (const std::int64_t v : unit) {
      if (vertices.count(v) == 0) {
        const VertexWeights weights = surface.Weights(v);
        for (std::size_t k = 0; k < weights.Count; ++k) {
          if (joints.count(weights.Bones[k].Bone) == 0) {
            bones.insert(weights.Bones[k].Bone);
          }
        }
      }
    }
    return bones;
  };
  const auto add = [&](const std::vector<std::int64_t>& unit, std::int64_t quad) {
    if (!open || joints.size() + fresh(unit).size() > limit) {
      if (open) {
        close(quadEnd);
      }
      open = true;
      quadBegin = quadEnd = quad < 0 ? surface.QuadCount() : quad;
    }
    const std::set<std::int64_t> added = fresh(unit);
    vertices.insert(unit.begin(), unit.end());
    joints.insert(added.begin(), added.end());
    if (quad >= 0) {
      quadEnd = quad + 1;
    }
  };
  std::set<std::int64_t> inQuad;
  for (std::int64_t q = 0; q < surface.QuadCount(); ++q) {
    const auto quad = surface.Quad(q);
    inQuad.insert(quad.begin(), quad.end());
    add({quad.begin(), quad.end()}, q);
  }
  for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
    if (inQuad.count(v) == 0) {
      add({v}, -1);
    }
  }
  if (open) {
    close(quadEnd);
  }
  return parts;
}

// The split takes whole pairs of rows where they fit and goes a quad at a time near the limit:
// the parts are those of the rule, for limits on both sides of a pair's bones and of a quad's,
// over wakes whose rows are weighted by their own thread alone and by several, with threads
// finding the rows' bones and without.
TEST(Gltf, SplitIsTheQuadByQuadRule) {
  struct Wake {
    const char* SpineDivs;
    const char* SpineLength;
    const char* ThrDiv;
    const char* ThrLen;
  };
  // Spine length 1 puts many rows within the capsules' reach; 40 puts each row alone; thread
  // divisions 1 make rows of three vertices; threads of length -3 run the other way, of length
  // 0 lie at the spine.
  const Wake wakes[] = {{"12", "40", "6", "20"}, {"9", "1", "5", "20"},  {"20", "3", "1", "20"},
                        {"6", "8", "30", "20"},  {"10", "4", "7", "-3"}, {"70", "2", "2", "0"}};
  const auto numbers = [](const NumberRuns& runs) {
    return std::vector<std::uint32_t>(runs.begin(), runs.end());
  };
  for (const Wake& wake : wakes) {
    ScriptedHost host;
    host.Set(Field::SpineDivs, wake.SpineDivs);
    host.Set(Field::SpineLength, wake.SpineLength);
    host.Set(Field::ThrDiv, wake.ThrDiv);
    host.Set(Field::ThrLen, wake.ThrLen);
    const WakeScene scene = BuildWakeModel(host.Request(), 0, 50);
    const WakeSurface surface = scene.Surface();
    const auto rowLength = static_cast<std::uint32_t>(surface.RowLength());
    // A pair of rows names up to about two rows' bones; a quad up to 16.
    std::set<std::uint32_t> limits;
    for (std::uint32_t limit = 15; limit <= 20; ++limit) {
      limits.insert(limit);
    }
    for (const std::uint32_t around : {rowLength, 2 * rowLength, 4 * rowLength}) {
      for (std::uint32_t limit = around - 2; limit <= around + 2; ++limit) {
        limits.insert(std::max<std::uint32_t>(16, limit));
      }
    }
    limits.insert(static_cast<std::uint32_t>(scene.BoneCount()) - 1);
    for (const std::uint32_t limit : limits) {
      if (limit >= scene.BoneCount()) {
        continue;  // one part holds every bone
      }
      const std::vector<SkinPart> rule = SplitQuadByQuad(surface, limit);
      for (const std::size_t threads : {0U, 3U}) {
        const std::vector<SkinPart> parts =
            SplitIntoSkins(surface, scene.BoneCount(), limit, threads);
        const std::string where = std::string(wake.SpineDivs) + "/" + wake.SpineLength + "/" +
                                  wake.ThrDiv + "/" + wake.ThrLen + " limit " +
                                  std::to_string(limit) + " threads " + std::to_string(threads);
        ASSERT_EQ(parts.size(), rule.size()) << where;
        for (std::size_t p = 0; p < parts.size(); ++p) {
          EXPECT_EQ(parts[p].QuadBegin, rule[p].QuadBegin) << where << " part " << p;
          EXPECT_EQ(parts[p].QuadEnd, rule[p].QuadEnd) << where << " part " << p;
          EXPECT_EQ(numbers(parts[p].Vertices), numbers(rule[p].Vertices)) << where;
          EXPECT_EQ(numbers(parts[p].Joints), numbers(rule[p].Joints)) << where;
          EXPECT_EQ(parts[p].Min, rule[p].Min) << where << " part " << p;
          EXPECT_EQ(parts[p].Max, rule[p].Max) << where << " part " << p;
        }
      }
    }
  }
}

// The bone nodes measured in runs on several threads are as long as measured in one, and as
// written (a document whose JSON is not as long as measured fails): across the least pieces a
// run takes, on chains short and long (walked from marks), on a long spine.
TEST(Gltf, BoneNodesMeasuredInRunsAreAsLongAsInOne) {
  struct Wake {
    const char* SpineDivs;
    const char* SpineLength;
    const char* ThrDiv;
  };
  const Wake wakes[] = {
      {"100", "20", "3"}, {"40", "20", "30"}, {"2", "5", "5000"}, {"400", "2", "1"}};
  for (const Wake& wake : wakes) {
    ScriptedHost host;
    host.Set(Field::SpineDivs, wake.SpineDivs);
    host.Set(Field::SpineLength, wake.SpineLength);
    host.Set(Field::ThrDiv, wake.ThrDiv);
    const WakeScene scene = BuildWakeModel(host.Request(), 0, 100);
    const BonePlaces places(scene);
    const std::uint64_t alone = MeasureBoneNodes(scene, places, 1);
    for (const std::size_t threads : {2U, 3U, 5U, 64U}) {
      EXPECT_EQ(MeasureBoneNodes(scene, places, threads), alone)
          << wake.SpineDivs << "/" << wake.ThrDiv << " on " << threads << " threads";
    }
    host.Frames = "100";
    host.Path = "wake.gltf";
    SessionState session;
    EXPECT_EQ(RunGeneration(host.Request(), host, session), RunOutcome::Written) << wake.SpineDivs;
  }
}

TEST(Gltf, FloatWeightsSumToOne) {
  VertexWeights weights;
  weights.Count = 3;
  weights.Bones[0] = {7, 0.5};
  weights.Bones[1] = {3, 1.0 / 3};
  weights.Bones[2] = {9, 1.0 / 6};
  const auto floats = FloatWeights(weights);
  EXPECT_EQ(floats[0] + floats[1] + floats[2] + floats[3], 1.0F);
  EXPECT_EQ(floats[3], 0.0F);
  EXPECT_EQ(floats[1], static_cast<float>(1.0 / 3));
}

}  // namespace
}  // namespace wakegen
