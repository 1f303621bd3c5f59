/*
 * Feeds pairs of byte counts to SizesThatDiffer and compares both returned texts with a table of
 * expected wording, one named test per row.
 */
#include <gtest/gtest.h>

#include "output/RunError.h"

namespace wakegen {
namespace {

struct SizePair {
  const char* Name;
  double First, Second;
  const char* FirstText;
  const char* SecondText;
};

// Two sizes in one message never read the same: the unit gets finer until they differ.
const SizePair kPairs[] = {
    {"Megabytes", 262e6, 250e6, "262 MB", "250 MB"},
    {"KilobytesBelowTenMegabytes", 1.4e6, 1.2e6, "1400 KB", "1200 KB"},
    {"KilobytesWhereMegabytesAgree", 10.4e6, 10.1e6, "10400 KB", "10100 KB"},
    {"BytesWhereKilobytesAgree", 1000400, 1000000, "1000400 bytes", "1000000 bytes"},
    {"BytesBelowTenKilobytes", 9000, 800, "9000 bytes", "800 bytes"},
    {"Huge", 48.8e9, 20.3e9, "48800 MB", "20300 MB"},
};

class SizeTextsTest : public testing::TestWithParam<SizePair> {};

// Both texts of a row share one unit. 10.4e6 and 10.1e6 would both round to 10 MB, so they are
// given as 10400 KB and 10100 KB; 1000400 and 1000000 still agree at 1000 KB, so they go down to
// bytes.
TEST_P(SizeTextsTest, ReadDifferently) {
  const SizeTexts texts = SizesThatDiffer(GetParam().First, GetParam().Second);
  EXPECT_EQ(texts.First, GetParam().FirstText);
  EXPECT_EQ(texts.Second, GetParam().SecondText);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SizeTextsTest, testing::ValuesIn(kPairs),
                         [](const testing::TestParamInfo<SizePair>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
