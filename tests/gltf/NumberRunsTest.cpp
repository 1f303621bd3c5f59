/*
 * Adds ascending numbers to a NumberRuns one at a time and checks that size, walking, Contains,
 * IndexOf and indexing agree with the plain vector they came from. Numbers outside the set are
 * probed as well. A second test adds whole runs by start and length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gltf/NumberRuns.h"

namespace wakegen {
namespace {

struct RunsCase {
  std::string Name;
  std::vector<std::uint32_t> Numbers;  // ascending
};

class NumberRunsTest : public testing::TestWithParam<RunsCase> {};

// Every number is found at its place, read back by place and by walking; the numbers around
// them are not in the set and have no place.
TEST_P(NumberRunsTest, HoldsExactlyItsNumbersInOrder) {
  const std::vector<std::uint32_t>& numbers = GetParam().Numbers;
  NumberRuns runs;
  for (std::uint32_t n : numbers) {
    runs.Add(n);
  }
  // Fatal on a mismatch, because the loop below reads runs[k] up to numbers.size().
  ASSERT_EQ(runs.size(), numbers.size());
  EXPECT_EQ(std::vector<std::uint32_t>(runs.begin(), runs.end()), numbers);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    EXPECT_TRUE(runs.Contains(numbers[k]));
    EXPECT_EQ(runs.IndexOf(numbers[k]), k);
    EXPECT_EQ(runs[k], numbers[k]);
  }
  // Probing goes two past the last number. For {5, 6, 7} it covers 0 to 9, and 0 to 4, 8 and 9
  // must each give index 3, the size, which stands for "absent".
  const std::uint32_t high = numbers.empty() ? 3 : numbers.back() + 2;
  for (std::uint32_t n = 0; n <= high; ++n) {
    if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) {
      EXPECT_FALSE(runs.Contains(n)) << n;
      EXPECT_EQ(runs.IndexOf(n), numbers.size()) << n;
    }
  }
}

const RunsCase kRunsCases[] = {
    {"Empty", {}},
    {"One", {7}},
    {"OneRunFromZero", {0, 1, 2, 3}},
    {"OneRunAfterAGap", {5, 6, 7}},
    {"Singles", {1, 3, 5, 9}},
    {"RunsAndSingles", {0, 1, 4, 6, 7, 8, 20, 22, 23}},
};
INSTANTIATE_TEST_SUITE_P(Table, NumberRunsTest, testing::ValuesIn(kRunsCases),
                         [](const testing::TestParamInfo<RunsCase>& row) {
                           return row.param.Name;
                         });

TEST(NumberRuns, WholeRunsAddedAtOnce) {
  NumberRuns runs;
  // A run of length 0 adds nothing, so front() is 10 below.
  runs.AddRun(0, 0);
  runs.AddRun(10, 3);
  runs.AddRun(20, 2);
  EXPECT_EQ(std::vector<std::uint32_t>(runs.begin(), runs.end()),
            (std::vector<std::uint32_t>{10, 11, 12, 20, 21}));
  // The three numbers of the first run come before 20, so 21 has index 3 + 1 = 4.
  EXPECT_EQ(runs.IndexOf(21), 4U);
  EXPECT_EQ(runs.front(), 10U);
  EXPECT_EQ(runs.back(), 21U);
}

}  // namespace
}  // namespace wakegen
