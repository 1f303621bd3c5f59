#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "animation/FrameLoop.h"
#include "generator/WakeBuild.h"
#include "generator/WakeModel.h"
#include "generator/WakeSummary.h"
#include "output/RunError.h"
#include "scene/WakeScene.h"
#include "skeleton/Thread.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

using test::Lines;
using test::ScriptedHost;

constexpr double kTight = 1e-9;

using Texts = test::WakeTexts;

WakeScene ModelOf(const Texts& t, std::optional<std::int32_t> frames = std::nullopt) {
  ScriptedHost host;
  host.Set(t);
  return BuildWakeModel(host.Request(), 0, frames);
}

const Texts kExample = test::kExampleTexts;

void ExpectNear(const Vec3& actual, const Vec3& expected, double tolerance = kTight) {
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
  EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// The 65-line example: spine 6 (the root) and spine 7 both start at the origin, the root's
// length being unused; thread 2 hangs at the root towards -X, threads 0 (-X) and 1 (+X) at the
// tip of spine 7, one unit up.
TEST(SceneExample, RestPoseByHand) {
  const WakeScene scene = ModelOf(kExample, 3);
  struct Expected {
    const char* Name;
    std::int64_t Parent;
    Vec3 Origin;
    Vec3 Tip;
  };
  const Expected expected[] = {
      {"spine 6", -1, {0, 0, 0}, {0, 1, 0}},    {" bone 4", 0, {0, 0, 0}, {-20, 0, 0}},
      {" bone 5", 1, {-20, 0, 0}, {-40, 0, 0}}, {"spine 7", 0, {0, 0, 0}, {0, 1, 0}},
      {" bone 0", 3, {0, 1, 0}, {-20, 1, 0}},   {" bone 1", 4, {-20, 1, 0}, {-40, 1, 0}},
      {" bone 2", 3, {0, 1, 0}, {20, 1, 0}},    {" bone 3", 6, {20, 1, 0}, {40, 1, 0}},
  };
  ASSERT_EQ(scene.BoneCount(), std::size(expected));
  const std::vector<BonePose> rest = scene.RestPose();
  for (std::size_t i = 0; i < scene.BoneCount(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(scene.Name(i).View(), expected[i].Name);
    EXPECT_EQ(scene.Bone(i).Parent, expected[i].Parent);
    ExpectNear(rest[i].Origin, expected[i].Origin);
    ExpectNear(rest[i].Tip, expected[i].Tip);
    if (const std::int64_t p = expected[i].Parent; p >= 0) {
      const BonePose& parent = rest[static_cast<std::size_t>(p)];
      ExpectNear(parent.Origin + Rotate(parent.Rotation, scene.Start(i)), rest[i].Origin);
    }
  }
  ExpectNear(scene.Start(3), {0, 0, 0});  // the root's length is not used
  ExpectNear(scene.Start(4), {0, 1, 0});
  ExpectNear(scene.Start(5), {0, 20, 0});
  EXPECT_EQ(scene.Bone(0).Kind, BoneKind::Spine);
  EXPECT_EQ(scene.Bone(0).Length, 1);
  EXPECT_EQ(scene.Bone(1).Kind, BoneKind::Thread);
  EXPECT_EQ(scene.Bone(1).RestTurn, Turn::TowardMinusX);
  EXPECT_EQ(scene.Bone(2).RestTurn, Turn::None);
  EXPECT_EQ(scene.Bone(6).RestTurn, Turn::TowardPlusX);
  EXPECT_EQ(scene.Bone(6).Influence.Out0, 14);
  EXPECT_EQ(scene.Bone(3).Influence.Out0, 20);

  // The quaternions the document rounds to five places, exactly of unit length.
  const Quat minus = scene.Bone(1).Rest;
  const Quat plus = scene.Bone(6).Rest;
  EXPECT_NEAR(minus.Z, -0.70711, 1e-5);
  EXPECT_NEAR(minus.W, -0.70711, 1e-5);
  EXPECT_NEAR(plus.Z, 0.70711, 1e-5);
  EXPECT_NEAR(plus.W, -0.70711, 1e-5);
  EXPECT_NEAR(minus.Z * minus.Z + minus.W * minus.W, 1, 1e-15);

  // Keys as the sequence writes them: one key at frame 2 on bones 0 and 2; the tracks of bones
  // 1 and 3 are written empty; thread 2 never starts, so bones 4 and 5 have no track at all.
  EXPECT_EQ(scene.Keys(4).size(), 1u);
  EXPECT_EQ(scene.Keys(4)[0].Frame, 2);
  EXPECT_EQ(scene.Keys(4)[0].Degrees, 0);
  EXPECT_TRUE(scene.Keys(5).empty());
  EXPECT_TRUE(scene.HasTrack(5));
  EXPECT_FALSE(scene.HasTrack(1));
  EXPECT_FALSE(scene.HasTrack(0));
  EXPECT_EQ(scene.LastKeyFrame(), 2);
  EXPECT_EQ(scene.FrameCount(), 3);
  EXPECT_TRUE(scene.UnplacedThreads().empty());
  EXPECT_EQ(scene.FindBone(7), 3u);
  EXPECT_EQ(scene.FindBone(3), 7u);
  EXPECT_EQ(scene.FindBone(8), std::nullopt);
}

// The model of the current texts asks nothing, writes nothing and numbers from where the next
// run would; bad texts fail as the run fails.
TEST(SceneModel, BuiltWithoutARun) {
  ScriptedHost host;
  const WakeScene scene = BuildWakeModel(host.Request(), 262);
  EXPECT_TRUE(host.Prompts.empty());
  EXPECT_TRUE(host.Disk->Files.empty());
  EXPECT_EQ(scene.Name(0).View(), "spine 508");  // after the 246 thread bones from 262
  EXPECT_EQ(scene.Name(1).View(), " bone 502");  // thread 40, hung at the root
  EXPECT_EQ(scene.FrameCount(), 45);             // the last key of the defaults
  EXPECT_EQ(BuildWakeModel(host.Request(), 0, 7).FrameCount(), 7);

  host.Set(Field::SpineDivs, "x");
  EXPECT_THROW(BuildWakeModel(host.Request(), 0), RunError);
}

// Tracks made by the wave itself, two frames between steps: the bump 0 20 -40 20 0 leaves 20
// then 0 on bone 1, and -40, 20, 0 on bone 2.
TEST(SceneAngles, AtBetweenBeforeAndAfterKeys) {
  std::int32_t counter = 0;
  std::vector<Thread> threads = BuildThreads(2, {5, 10, 2}, counter);
  RunFrames(threads, 100, 2);
  const BoneKeys keys(threads[0].TrackOf(1));
  ASSERT_EQ(keys.size(), 2u);
  const AngleKey first = keys[0];
  const AngleKey second = keys[1];
  ASSERT_EQ(first.Degrees, 20);
  ASSERT_EQ(second.Degrees, 0);
  ASSERT_EQ(second.Frame - first.Frame, 2);

  EXPECT_EQ(keys.AngleAt(first.Frame), 20);
  EXPECT_EQ(keys.AngleAt(second.Frame), 0);
  EXPECT_DOUBLE_EQ(keys.AngleAt(first.Frame + 0.5), 15);
  EXPECT_DOUBLE_EQ(keys.AngleAt(first.Frame + 1), 10);
  EXPECT_EQ(keys.AngleAt(first.Frame - 1), 20);
  EXPECT_EQ(keys.AngleAt(-1e9), 20);
  EXPECT_EQ(keys.AngleAt(second.Frame + 1), 0);

  const BoneKeys bone2(threads[0].TrackOf(2));  // -40, 20, 0
  ASSERT_EQ(bone2.size(), 3u);
  EXPECT_DOUBLE_EQ(bone2.AngleAt(bone2[0].Frame + 1), -10);
  EXPECT_DOUBLE_EQ(bone2.AngleAt(bone2[1].Frame + 1.5), 5);
  EXPECT_EQ(bone2.AngleAt(1e9), 0);

  EXPECT_EQ(BoneKeys().AngleAt(3), 0);
  EXPECT_EQ(BoneKeys(threads[0].TrackOf(5)).AngleAt(3), 0);  // the last bone never gets a key
}

// Spine 1 long, thread divisions 4 of length 10, speed 1: pair 1 takes its first step in
// frame 2, which puts 0 20 -40 20 on bones 0 to 3. Along the -X thread the bones then point
// at the cumulative angles 0, 20, -20, 0, 0 about the thread's X axis (world Y), bending the
// chain out of the rest plane into +Z.
TEST(SceneForwardKinematics, BentChainByHand) {
  const WakeScene scene = ModelOf({"Bent", "1", "1", "4", "10", "1", "3"}, 3);
  const std::optional<std::size_t> minus = scene.FindBone(0);  // thread 0, the -X one
  const std::optional<std::size_t> plus = scene.FindBone(5);   // thread 1, the +X one
  ASSERT_TRUE(minus && plus);
  const std::vector<BonePose> pose = scene.WorldPose(2);
  const double c = 10 * std::cos(20 * std::numbers::pi / 180);
  const double s = 10 * std::sin(20 * std::numbers::pi / 180);
  const Vec3 tips[] = {
      {-10, 1, 0}, {-10 - c, 1, s}, {-10 - 2 * c, 1, 0}, {-20 - 2 * c, 1, 0}, {-30 - 2 * c, 1, 0}};
  ExpectNear(pose[*minus].Origin, {0, 1, 0});
  for (std::size_t j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    ExpectNear(pose[*minus + j].Tip, tips[j]);
    ExpectNear(pose[*plus + j].Tip, {-tips[j].X, tips[j].Y, tips[j].Z});
  }
  EXPECT_EQ(scene.AngleAt(*minus + 2, 2), -40);
  // Halfway to the next step, every angle is halfway between its two keys.
  const std::vector<BonePose> half = scene.WorldPose(2.5);
  EXPECT_NEAR(half[*minus + 1].Tip.Z, 10 * std::sin(10 * std::numbers::pi / 180), kTight);
  // Before any key the angles are the first keys', so frame 0 looks like frame 2.
  const std::vector<BonePose> early = scene.WorldPose(0);
  ExpectNear(early[*minus + 4].Tip, tips[4]);
}

const Texts kWakes[] = {
    {"Defaults", "15", "20", "5", "20", "5", "60"},
    test::kExampleTexts,
    {"Speed3", "15", "20", "5", "20", "3", "200"},
    {"FramesCutTheWaves", "15", "20", "5", "20", "5", "17"},
    {"RootOnly", "0", "3", "4", "10", "2", "30"},
    {"NoSpine", "-1", "3", "4", "10", "2", "30"},
    {"UnpairedThread", "4", "2.5", "3", "7", "2", "30"},
    {"OneBoneThreads", "5", "4", "0", "10", "1", "20"},
    {"NegativeThreadLength", "3", "2", "3", "-8", "0", "12"},
    {"ZeroThreadLength", "3", "2", "6", "0", "1", "20"},
    {"NegativeFrames", "3", "2", "3", "8", "1", "-3"},
};

class SceneAgreesTest : public testing::TestWithParam<Texts> {};

// Every jointangle line of a generated document names a bone the model knows (placed or not)
// with the same keys, and every bone of the model with a track has a line.
TEST_P(SceneAgreesTest, WithTheDocumentsKeys) {
  const Texts& t = GetParam();
  ScriptedHost host;
  host.Set(t);
  SessionState session;
  const auto lines = Lines(test::Generate(host, session));
  ASSERT_FALSE(lines.empty());
  const WakeScene scene = ModelOf(t, std::stoi(t.Frames));

  std::map<std::int32_t, std::vector<AngleKey>> written;
  const std::string head = "jointangle { \" bone ";
  for (const std::string& line : lines) {
    if (!line.starts_with(head)) {
      continue;
    }
    std::vector<AngleKey>& keys = written[std::stoi(line.substr(head.size()))];
    for (auto at = line.find("floatkey { "); at != std::string::npos;
         at = line.find("floatkey { ", at + 1)) {
      std::size_t used = 0;
      const std::string rest = line.substr(at + 11);
      const int frame = std::stoi(rest, &used);
      keys.push_back({frame, std::stod(rest.substr(used))});
    }
  }
  for (const auto& [number, keys] : written) {
    SCOPED_TRACE(number);
    const auto bone = scene.FindThreadBone(number);
    ASSERT_TRUE(bone.has_value());
    const BoneKeys model = scene.ThreadKeys(bone->Thread, bone->Link);
    ASSERT_EQ(model.size(), keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(model[k].Frame, keys[k].Frame);
      EXPECT_EQ(model[k].Degrees, keys[k].Degrees);
    }
    if (const auto placed = scene.FindBone(number)) {
      EXPECT_TRUE(scene.HasTrack(*placed));
      EXPECT_EQ(scene.Keys(*placed).size(), keys.size());
    }
  }
  std::size_t tracked = 0;
  for (const Thread& thread : scene.Threads()) {
    tracked += thread.WaveRunning ? thread.BoneCount() : 0;
  }
  EXPECT_EQ(tracked, written.size());
  for (std::size_t i = 0; i < scene.BoneCount(); ++i) {
    EXPECT_EQ(scene.HasTrack(i), written.contains(scene.Bone(i).Number)) << scene.Name(i).View();
  }
}

// The summary's counts and the model's, with frames enough for every key.
TEST_P(SceneAgreesTest, WithTheSummary) {
  ScriptedHost host;
  host.Set(GetParam());
  const WakeSummary summary = Summarize(host.Request(), 0);
  const WakeScene scene = BuildWakeModel(host.Request(), 0);
  EXPECT_EQ(static_cast<std::int64_t>(scene.PlacedThreads().size()), summary.Placed);
  EXPECT_EQ(static_cast<std::int64_t>(scene.UnplacedThreads().size()),
            summary.Threads - summary.Placed);
  std::int64_t spineBones = 0;
  for (std::size_t i = 0; i < scene.BoneCount(); ++i) {
    spineBones += scene.Bone(i).Kind == BoneKind::Spine ? 1 : 0;
  }
  EXPECT_EQ(spineBones, summary.SpineBones);
  const auto unplacedBones =
      static_cast<std::int64_t>(scene.UnplacedThreads().size()) * summary.BonesPerThread;
  EXPECT_EQ(static_cast<std::int64_t>(scene.BoneCount()) + unplacedBones, summary.Bones);
  EXPECT_EQ(scene.LastKeyFrame(), summary.LastKeyFrame);
  EXPECT_EQ(scene.FrameCount(), summary.LastKeyFrame.value_or(0));
}

// Rows of the surface are the rest positions of their threads' joints and tips, and the
// weights are the capsules' over every placed thread bone (found here without any pruning),
// the four largest renormalised.
// The bones WeightingBones names for vertex `v` are those its weights name, in any order.
void ExpectTheWeightsBones(const WakeSurface& surface, std::int64_t v) {
  const VertexWeights weights = surface.Weights(v);
  const VertexBones bones = surface.WeightingBones(v);
  std::set<std::int64_t> expected;
  for (std::size_t k = 0; k < weights.Count; ++k) {
    expected.insert(weights.Bones[k].Bone);
  }
  const std::set<std::int64_t> found(
      bones.Bones.begin(), bones.Bones.begin() + static_cast<std::ptrdiff_t>(bones.Count));
  EXPECT_EQ(found, expected) << "vertex " << v;
  EXPECT_EQ(bones.Count, weights.Count) << "vertex " << v;
}

TEST_P(SceneAgreesTest, SurfaceFollowsTheRestPose) {
  const WakeScene scene = ModelOf(GetParam());
  const WakeSurface surface = scene.Surface();
  const std::vector<BonePose> rest = scene.RestPose();
  ASSERT_EQ(surface.Rows().size(), scene.PlacedThreads().size());
  std::vector<std::size_t> threadBones;
  for (std::size_t i = 0; i < scene.BoneCount(); ++i) {
    if (scene.Bone(i).Kind == BoneKind::Thread) {
      threadBones.push_back(i);
    }
  }
  const std::int64_t length = surface.RowLength();
  for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
    SCOPED_TRACE(v);
    const SurfaceRow& row = surface.Rows()[static_cast<std::size_t>(v / length)];
    const std::int64_t j = v % length;
    const Vec3 point = surface.Point(v);
    ExpectNear(point, j + 1 < length ? rest[static_cast<std::size_t>(row.FirstBone + j)].Origin
                                     : rest[static_cast<std::size_t>(row.FirstBone + j - 1)].Tip);
    EXPECT_FALSE(std::signbit(point.X) && point.X == 0) << "no -0 in the points";

    std::vector<BoneWeight> all;
    for (std::size_t b : threadBones) {
      const Vec3 axis = rest[b].Tip - rest[b].Origin;
      const Capsules& c = scene.Bone(b).Influence;
      const Vec3 from = rest[b].Origin + c.C0 * axis;
      const Vec3 to = rest[b].Origin + c.C1 * axis;
      const Vec3 span = to - from;
      const double squared = Dot(span, span);
      const double t = squared == 0 ? 0 : std::clamp(Dot(point - from, span) / squared, 0.0, 1.0);
      const double d = Length(point - (from + t * span));
      const double weight = d <= c.In0 ? 1 : d >= c.Out0 ? 0 : (c.Out0 - d) / (c.Out0 - c.In0);
      if (weight > 0) {
        all.push_back({static_cast<std::int64_t>(b), weight});
      }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const BoneWeight& a, const BoneWeight& b) { return a.Weight > b.Weight; });
    all.resize(std::min<std::size_t>(all.size(), 4));
    double sum = 0;
    for (const BoneWeight& w : all) {
      sum += w.Weight;
    }
    ExpectTheWeightsBones(surface, v);
    const VertexWeights weights = surface.Weights(v);
    ASSERT_GE(weights.Count, 1u);
    ASSERT_LE(weights.Count, 4u);
    if (all.empty()) {
      ASSERT_EQ(weights.Count, 1u);
      EXPECT_EQ(weights.Bones[0].Bone, row.FirstBone + std::min(j, length - 2));
      EXPECT_EQ(weights.Bones[0].Weight, 1);
      continue;
    }
    ASSERT_EQ(weights.Count, all.size());
    double total = 0;
    for (std::size_t k = 0; k < weights.Count; ++k) {
      EXPECT_NEAR(weights.Bones[k].Weight, all[k].Weight / sum, 1e-12);
      total += weights.Bones[k].Weight;
    }
    EXPECT_NEAR(total, 1, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Wakes, SceneAgreesTest, testing::ValuesIn(kWakes),
                         [](const auto& row) { return std::string(row.param.Name); });

// The defaults: 31 placed threads, the unpaired thread 40 at the root and the first of each
// pair on -X (16 rows), the second of each pair on +X (15 rows), 7 vertices a row.
TEST(SceneSurface, DefaultSheets) {
  const WakeScene scene = ModelOf({"Defaults", "15", "20", "5", "20", "5", "60"});
  const WakeSurface surface = scene.Surface();
  ASSERT_EQ(surface.Rows().size(), 31u);
  EXPECT_EQ(surface.RowLength(), 7);
  const auto minus = std::count_if(surface.Rows().begin(), surface.Rows().end(),
                                   [](const SurfaceRow& row) { return row.Side < 0; });
  EXPECT_EQ(minus, 16);
  EXPECT_EQ(surface.VertexCount(), 31 * 7);
  EXPECT_EQ(surface.QuadCount(), (15 + 14) * 6);
  // The -X sheet runs up the spine from the root; the +X sheet starts at spine bone 1.
  EXPECT_EQ(surface.Rows()[0].Thread, 40);
  EXPECT_EQ(surface.Rows()[0].SpineIndex, 0);
  EXPECT_EQ(surface.Rows()[1].Thread, 0);
  EXPECT_EQ(surface.Rows()[16].Thread, 1);
  EXPECT_EQ(surface.Rows()[16].Side, 1);
  EXPECT_EQ(surface.Rows()[30].SpineIndex, 15);

  // Every quad joins two neighbouring rows of one sheet, counter-clockwise seen from +Z.
  for (std::int64_t q = 0; q < surface.QuadCount(); ++q) {
    const auto quad = surface.Quad(q);
    const Vec3 a = surface.Point(quad[0]);
    const Vec3 b = surface.Point(quad[1]);
    const Vec3 c = surface.Point(quad[2]);
    const double crossZ = (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
    EXPECT_GT(crossZ, 0) << q;
    const std::int64_t rowA = quad[0] / 7;
    const std::int64_t rowC = quad[2] / 7;
    EXPECT_EQ(rowC, rowA + 1) << q;
    EXPECT_EQ(surface.Rows()[static_cast<std::size_t>(rowA)].Side,
              surface.Rows()[static_cast<std::size_t>(rowC)].Side);
  }
  // The defaults' thread bones are 20 apart along a row and the rows 20 apart: a joint is
  // reached by the bone ending and the bone starting there, at 5 from both capsules.
  const VertexWeights joint = surface.Weights(1 * 7 + 2);
  ASSERT_EQ(joint.Count, 2u);
  EXPECT_DOUBLE_EQ(joint.Bones[0].Weight, 0.5);
  EXPECT_EQ(std::abs(joint.Bones[0].Bone - joint.Bones[1].Bone), 1);
}

// Sheets of one row have no quad; no wake, a spine without threads, a spine of length 0 or
// below still give finite points.
TEST(SceneSurface, DegenerateWakes) {
  const WakeScene root = ModelOf({"RootOnly", "0", "3", "4", "10", "2", "30"});
  EXPECT_EQ(root.Surface().Rows().size(), 1u);  // thread 6, at the root
  EXPECT_EQ(root.Surface().QuadCount(), 0);

  const WakeScene none = ModelOf({"NoSpine", "-1", "3", "4", "10", "2", "30"});
  EXPECT_EQ(none.BoneCount(), 0u);
  EXPECT_EQ(none.UnplacedThreads().size(), 7u);
  EXPECT_EQ(none.Surface().VertexCount(), 0);
  EXPECT_TRUE(none.WorldPose(10).empty());

  for (const std::int32_t spineLength : {0, -5}) {
    SCOPED_TRACE(spineLength);
    std::int32_t counter = 0;
    std::vector<Thread> threads = BuildThreads(6, {3, 8, 1}, counter);
    RunFrames(threads, 40, 1);
    const WakeScene scene = BuildScene(std::move(threads), 3, spineLength, counter, 40);
    const WakeSurface surface = scene.Surface();
    EXPECT_EQ(surface.Rows().size(), 7u);
    EXPECT_EQ(surface.QuadCount(), (3 + 2) * 4);
    for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
      const Vec3 p = surface.Point(v);
      EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && p.Z == 0);
      const VertexWeights w = surface.Weights(v);
      double sum = 0;
      for (std::size_t k = 0; k < w.Count; ++k) {
        EXPECT_TRUE(std::isfinite(w.Bones[k].Weight));
        sum += w.Bones[k].Weight;
      }
      EXPECT_NEAR(sum, 1, 1e-12);
    }
    for (const BonePose& pose : scene.WorldPose(7)) {
      EXPECT_TRUE(std::isfinite(pose.Tip.X) && std::isfinite(pose.Tip.Y) &&
                  std::isfinite(pose.Tip.Z));
    }
  }
}

// Where many bones come near a vertex only four are kept; where none does, its own bone.
TEST(SceneSurface, WeightLimits) {
  const WakeScene crowded = ModelOf({"Crowded", "3", "1", "5", "4", "1", "30"});
  const WakeSurface surface = crowded.Surface();
  std::size_t most = 0;
  for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
    most = std::max(most, surface.Weights(v).Count);
    // More than four reach: the bones alone are those of the four kept.
    ExpectTheWeightsBones(surface, v);
  }
  EXPECT_EQ(most, 4u);

  // Bones 100 long: the capsules (14 around 25..75) reach no joint.
  const WakeScene sparse = ModelOf({"Sparse", "15", "20", "5", "100", "5", "60"});
  const WakeSurface far = sparse.Surface();
  for (std::int64_t v = 0; v < far.VertexCount(); ++v) {
    ExpectTheWeightsBones(far, v);
    const VertexWeights w = far.Weights(v);
    ASSERT_EQ(w.Count, 1u);
    const SurfaceRow& row = far.Rows()[static_cast<std::size_t>(v / 7)];
    EXPECT_EQ(w.Bones[0].Bone, row.FirstBone + std::min<std::int64_t>(v % 7, 5));
  }
}

}  // namespace
}  // namespace wakegen
