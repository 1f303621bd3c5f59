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

INSTANTIATE_TEST_SUITE_P(Wakes, MemoryOfEachWakeTest, testing::ValuesIn(kWakeCases),
                         [](const testing::TestParamInfo<WakeCase>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
