#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/WakeModel.h"
#include "gltf/BonePlaces.h"
#include "skeleton/Thread.h"
#include "support/ScriptedHost.h"

namespace wakegen {
namespace {

// The rest place of `bone` found by walking every bone from the root down to it.
BoneWalk::Step PlacedFromTheRoot(const WakeScene& scene, std::size_t bone) {
  std::vector<std::size_t> path;
  for (std::int64_t a = static_cast<std::int64_t>(bone); a >= 0;
       a = scene.Parent(static_cast<std::size_t>(a))) {
    path.push_back(static_cast<std::size_t>(a));
  }
  BoneWalk walk;
  for (auto a = path.rbegin(); a != path.rend(); ++a) {
    walk.Enter(*a, scene.Bone(*a));
  }
  return walk.Place();
}

struct WakeCase {
  const char* Name;
  const char* SpineDivisions;
  const char* SpineLength;
  const char* ThreadDivisions;
  std::vector<std::int64_t> Links;  // of the first placed chain, past its end: the last
};

class BonePlacesTest : public testing::TestWithParam<WakeCase> {};

// A walk that starts at a mark places a bone to the last bit as the walk from the root does:
// on long chains (marked every 1024 bones past 4096 bones) and short ones, on a long spine
// (marked every 64 bones), on both sides of each mark.
TEST_P(BonePlacesTest, AWalkFromAMarkPlacesAsOneFromTheRoot) {
  test::ScriptedHost host;
  host.Set(Field::SpineDivs, GetParam().SpineDivisions);
  host.Set(Field::SpineLength, GetParam().SpineLength);
  host.Set(Field::ThrDiv, GetParam().ThreadDivisions);
  const WakeScene scene = BuildWakeModel(host.Request(), 0, 10);
  const BonePlaces places(scene);
  std::vector<std::size_t> bones;
  const auto chainStart = static_cast<std::size_t>(scene.Surface().Rows().front().FirstBone);
  const std::size_t chain =
      scene.Threads()[static_cast<std::size_t>(scene.Bone(chainStart).Thread)].BoneCount();
  for (const std::int64_t link : GetParam().Links) {
    bones.push_back(chainStart + std::min(static_cast<std::size_t>(link), chain - 1));
  }
  // And the spine bones around its marks.
  for (const std::int32_t spine : {0, 1, 63, 64, 65, 127, 128, 129}) {
    if (const auto bone = scene.FindBone(scene.Bone(0).Number + spine);
        bone.has_value() && scene.Bone(*bone).Kind == BoneKind::Spine) {
      bones.push_back(*bone);
    }
  }
  for (const std::size_t bone : bones) {
    BoneWalk walk = places.WalkTo(bone);
    walk.Enter(bone, scene.Bone(bone));
    const BoneWalk::Step& fromMark = walk.Place();
    const BoneWalk::Step fromRoot = PlacedFromTheRoot(scene, bone);
    EXPECT_EQ(fromMark.TranslationY, fromRoot.TranslationY) << "bone " << bone;
    for (const auto& [mark, root] : {std::pair{fromMark.Rotation.X, fromRoot.Rotation.X},
                                     std::pair{fromMark.Rotation.Y, fromRoot.Rotation.Y},
                                     std::pair{fromMark.Rotation.Z, fromRoot.Rotation.Z},
                                     std::pair{fromMark.Rotation.W, fromRoot.Rotation.W},
                                     std::pair{fromMark.Origin.X, fromRoot.Origin.X},
                                     std::pair{fromMark.Origin.Y, fromRoot.Origin.Y},
                                     std::pair{fromMark.Origin.Z, fromRoot.Origin.Z}}) {
      EXPECT_EQ(mark, root) << "bone " << bone;
    }
  }
  // However long a chain, a piece is long enough to hold a walk to its first bone.
  EXPECT_LE(places.Piece(), 8192U);
}

// A walk that starts at a mark down a chain goes on past the chain's end, as the document's
// pieces do: into the next chain and along the spine, each bone placed as from the root; for
// chains on both sides of the length from which they are marked.
class WalkPastTheChainTest : public testing::TestWithParam<const char*> {};

TEST_P(WalkPastTheChainTest, AWalkFromAMarkGoesOnToTheNextChain) {
  test::ScriptedHost host;
  host.Set(Field::SpineDivs, "2");
  host.Set(Field::SpineLength, "5");
  host.Set(Field::ThrDiv, GetParam());
  const WakeScene scene = BuildWakeModel(host.Request(), 0, 10);
  const BonePlaces places(scene);
  const auto chainStart = static_cast<std::size_t>(scene.Surface().Rows().front().FirstBone);
  const std::size_t chain =
      scene.Threads()[static_cast<std::size_t>(scene.Bone(chainStart).Thread)].BoneCount();
  ASSERT_LT(chainStart + chain + 1, scene.BoneCount());
  for (const std::size_t link : {std::size_t{1}, std::size_t{1024}, std::size_t{1025}, chain - 1}) {
    const std::size_t first = chainStart + std::min(link, chain - 1);
    BoneWalk walk = places.WalkTo(first);
    // To the chain's end, then the first two bones after it.
    for (std::size_t bone = first; bone < chainStart + chain + 2; ++bone) {
      walk.Enter(bone, scene.Bone(bone));
    }
    const BoneWalk::Step& fromMark = walk.Place();
    const BoneWalk::Step fromRoot = PlacedFromTheRoot(scene, chainStart + chain + 1);
    EXPECT_EQ(fromMark.Rotation.Z, fromRoot.Rotation.Z) << "from link " << link;
    EXPECT_EQ(fromMark.Rotation.W, fromRoot.Rotation.W) << "from link " << link;
    EXPECT_EQ(fromMark.Origin.X, fromRoot.Origin.X) << "from link " << link;
    EXPECT_EQ(fromMark.Origin.Y, fromRoot.Origin.Y) << "from link " << link;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreadDivisions, WalkPastTheChainTest,
                         testing::Values("4094", "4095", "4096", "4097", "5000"));

const std::vector<std::int64_t> kLinks = {0,    1,    1023, 1024, 1025, 2047,
                                          2048, 4095, 4096, 4097, 9999};
const WakeCase kWakes[] = {
    {"ChainOf4096BonesUnmarked", "0", "0", "4095", kLinks},
    {"ChainOf4097BonesMarked", "0", "0", "4096", kLinks},
    {"ChainOf10000Bones", "0", "0", "9999", kLinks},
    {"LongSpineShortChains", "200", "5", "3", {0, 1, 3}},
    {"LongSpineLongChains", "140", "3", "5000", kLinks},
};
INSTANTIATE_TEST_SUITE_P(Table, BonePlacesTest, testing::ValuesIn(kWakes),
                         [](const testing::TestParamInfo<WakeCase>& row) {
                           return std::string(row.param.Name);
                         });

}  // namespace
}  // namespace wakegen
