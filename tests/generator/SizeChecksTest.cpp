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
// a glTF scene holds every one.
TEST(MemoryOfALongSpine, CountsForGltfOnly) {
  const MemoryLimit budget{64u << 20, "of memory available now"};
  EXPECT_NO_THROW(CheckSkeletonFits(5, 6, budget, false, DocumentFormat::An8, 6'152'616));
  EXPECT_RUN_ERROR(CheckSkeletonFits(5, 6, budget, false, DocumentFormat::Glb, 6'152'616),
                   ErrorKind::TooLarge,
                   "of memory for 5 threads of 6 bones and 6152616 spine bones, more than the");
}

INSTANTIATE_TEST_SUITE_P(Formats, MemoryOfEachFormatTest, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
