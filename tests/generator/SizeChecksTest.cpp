#include <gtest/gtest.h>

#include <string>

#include "generator/SizeChecks.h"
#include "output/RunError.h"
#include "support/ExpectRunError.h"

namespace wakegen {
namespace {

// The 4 M-bone wake, 2001 threads of 2001 bones, against a budget of 50 MB: the skeleton fits,
// the glTF scene, skins and keys beside it do not.
struct FormatCase {
  const char* Name;
  DocumentFormat Format;
  const char* Refusal;  // nullptr: it fits
};

const FormatCase kFormatCases[] = {
    {"An8", DocumentFormat::An8, nullptr},
    {"Glb", DocumentFormat::Glb,
     "the run needs about 72 MB of memory for 2001 threads of 2001 bones, more than the 50 MB of "
     "memory available now (too large)"},
    {"Gltf", DocumentFormat::Gltf,
     "the run needs about 72 MB of memory for 2001 threads of 2001 bones, more than the 50 MB of "
     "memory available now (too large)"},
};

class MemoryOfEachFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(MemoryOfEachFormatTest, TheFormatsOwnNeedIsChecked) {
  const FormatCase& format = GetParam();
  const MemoryLimit budget{50'000'000, "of memory available now"};
  std::string message;
  try {
    CheckSkeletonFits(2001, 2001, budget, false, format.Format);
  } catch (const RunError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, format.Refusal == nullptr ? "" : format.Refusal);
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

INSTANTIATE_TEST_SUITE_P(Formats, MemoryOfEachFormatTest, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
