#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "generator/SizeChecks.h"
#include "output/RunError.h"
#include "support/ExpectRunError.h"

namespace wakegen {
namespace {

// Wakes against a budget of 50 MB. The 4 M-bone wake, 2001 threads of 2001 bones under 501
// spine bones: its skeleton fits, the glTF scene (the 1001 placed chains), skins and keys beside
// it do not. One chain of 2.5 M bones: a glTF scene holds every bone of it, so a chain needs
// more than a wide wake of as many bones of which the spine places half.
struct WakeCase {
  const char* Name;
  std::int64_t Threads;
  std::int64_t BonesPerThread;
  std::int64_t SpineBones;
  DocumentFormat Format;
  const char* Refusal;  // nullptr: it fits
};

const WakeCase kWakeCases[] = {
    {"An8", 2001, 2001, 501, DocumentFormat::An8, nullptr},
    {"Glb", 2001, 2001, 501, DocumentFormat::Glb,
     "the run needs about 78 MB of memory for 2001 threads of 2001 bones and 501 spine bones, "
     "more than the 50 MB of memory available now (too large)"},
    {"Gltf", 2001, 2001, 501, DocumentFormat::Gltf,
     "the run needs about 78 MB of memory for 2001 threads of 2001 bones and 501 spine bones, "
     "more than the 50 MB of memory available now (too large)"},
    {"ChainAn8", 1, 2'500'501, 1, DocumentFormat::An8, nullptr},
    {"ChainGlb", 1, 2'500'501, 1, DocumentFormat::Glb,
     "the run needs about 78 MB of memory for 1 threads of 2500501 bones and 1 spine bone, more "
     "than the 50 MB of memory available now (too large)"},
    {"WideGlbOfAsManyBones", 2001, 1250, 501, DocumentFormat::Glb, nullptr},
};

class MemoryOfEachWakeTest : public testing::TestWithParam<WakeCase> {};

TEST_P(MemoryOfEachWakeTest, TheFormatsOwnNeedIsChecked) {
  const WakeCase& wake = GetParam();
  const MemoryLimit budget{50'000'000, "of memory available now"};
  std::string message;
  try {
    CheckSkeletonFits(wake.Threads, wake.BonesPerThread, budget, false, wake.Format,
                      wake.SpineBones);
  } catch (const RunError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, wake.Refusal == nullptr ? "" : wake.Refusal);
}

// A long spine under a few short threads: the .an8 writes its spine bones without holding them,
// a glTF scene holds every one, and so does the scene an .an8 mesh is made from.
TEST(MemoryOfALongSpine, CountsWhereTheSceneIsHeld) {
  const MemoryLimit budget{64u << 20, "of memory available now"};
  EXPECT_NO_THROW(CheckSkeletonFits(5, 6, budget, false, DocumentFormat::An8, 6'152'616));
  EXPECT_RUN_ERROR(CheckSkeletonFits(5, 6, budget, false, DocumentFormat::Glb, 6'152'616),
                   ErrorKind::TooLarge,
                   "of memory for 5 threads of 6 bones and 6152616 spine bones, more than the");
  EXPECT_RUN_ERROR(
      CheckSkeletonFits(5, 6, budget, false, DocumentFormat::An8, 6'152'616, /*mesh=*/true),
      ErrorKind::TooLarge,
      "the run needs about 123 MB of memory for 5 threads of 6 bones and 6152616 spine bones");
}

// The mesh's scene holds the bones of the threads the spine places: under a spine of 500
// divisions 500 pairs and the unpaired last thread of the 2001, under a single spine bone only
// that last thread.
TEST(MemoryOfAMesh, CountsThePlacedThreads) {
  const double skeleton = EstimateSkeletonBytes(2001, 2001);
  const auto mesh = [](std::int64_t spineBones) {
    return EstimateRunBytes(2001, 2001, DocumentFormat::An8, spineBones, true);
  };
  EXPECT_EQ(EstimateRunBytes(2001, 2001, DocumentFormat::An8, 501), skeleton);
  EXPECT_NEAR(mesh(501) - skeleton, 1001 * (2001 * 16.0 + 96) + 501 * 20.0, 1);
  EXPECT_NEAR(mesh(5000) - skeleton, 2001 * (2001 * 16.0 + 96) + 5000 * 20.0, 1);
  EXPECT_NEAR(mesh(1) - skeleton, 1 * (2001 * 16.0 + 96) + 20.0, 1);
  EXPECT_EQ(mesh(0), skeleton);
}

// The .glb's 4 GB against the least a wake's document holds, on both sides of where that
// least passes the limit: one chain (every bone a vertex and a node, all but the last a
// parent), and 2001 chains on 1001 spine bones (every chain placed, the quads between them
// too). Other formats have no limit.
struct GlbSizeCase {
  const char* Name;
  std::int64_t Threads;
  std::int64_t BonesPerThread;
  std::int64_t SpineBones;
  DocumentFormat Format;
  bool Refused;
};

class GlbSizeTest : public testing::TestWithParam<GlbSizeCase> {};

TEST_P(GlbSizeTest, RefusedUpFrontWhereEvenTheLeastIsTooLarge) {
  const GlbSizeCase& wake = GetParam();
  const auto check = [&] {
    CheckGltfSize(wake.Threads, wake.BonesPerThread, wake.SpineBones, wake.Format);
  };
  if (wake.Refused) {
    EXPECT_RUN_ERROR(check(), ErrorKind::TooLarge, "the .glb would take at least ");
  } else {
    EXPECT_NO_THROW(check());
  }
}

const GlbSizeCase kGlbSizes[] = {
    {"ChainJustFits", 1, 44'392'559, 1, DocumentFormat::Glb, false},
    {"ChainOneBoneMore", 1, 44'392'560, 1, DocumentFormat::Glb, true},
    {"ChainOf200MBones", 1, 200'000'001, 1, DocumentFormat::Glb, true},
    {"ChainOf200MBonesAsGltf", 1, 200'000'001, 1, DocumentFormat::Gltf, false},
    {"ChainOf200MBonesAsAn8", 1, 200'000'001, 1, DocumentFormat::An8, false},
    {"WideJustFits", 2001, 17'787, 1001, DocumentFormat::Glb, false},
    {"WideOneBoneMoreEach", 2001, 17'788, 1001, DocumentFormat::Glb, true},
    // Without spine bones to place them the chains are not in the document.
    {"ChainsNotPlaced", 2001, 200'000, 0, DocumentFormat::Glb, false},
};
INSTANTIATE_TEST_SUITE_P(Table, GlbSizeTest, testing::ValuesIn(kGlbSizes),
                         [](const testing::TestParamInfo<GlbSizeCase>& row) {
                           return std::string(row.param.Name);
                         });

INSTANTIATE_TEST_SUITE_P(Wakes, MemoryOfEachWakeTest, testing::ValuesIn(kWakeCases),
                         [](const testing::TestParamInfo<WakeCase>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
