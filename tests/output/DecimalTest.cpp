#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "output/Decimal.h"

namespace wakegen {
namespace {

// The document's numbers must read exactly as the library writes them.
template <typename Number>
void ExpectAsTheLibrary(Number number) {
  char library[32];
  char ours[32];
  const char* libraryEnd = std::to_chars(library, library + sizeof library, number).ptr;
  const char* ourEnd = PutDecimal(ours, number);
  ASSERT_EQ(std::string_view(ours, static_cast<std::size_t>(ourEnd - ours)),
            std::string_view(library, static_cast<std::size_t>(libraryEnd - library)))
      << +number;
}

// Every count of digits begins at a power of ten and every bit length at a power of two: the
// numbers on both sides of each, of every width and sign.
template <typename Number>
std::vector<Number> AroundEveryBoundary() {
  std::vector<Number> numbers = {0, 1, std::numeric_limits<Number>::max(),
                                 std::numeric_limits<Number>::min()};
  const auto around = [&numbers](long double boundary) {
    for (int step = -2; step <= 2; ++step) {
      const long double value = boundary + step;
      if (value >= std::numeric_limits<Number>::min() &&
          value <= std::numeric_limits<Number>::max()) {
        numbers.push_back(static_cast<Number>(value));
        if (std::numeric_limits<Number>::is_signed && value > 0) {
          numbers.push_back(static_cast<Number>(-value));
        }
      }
    }
  };
  for (long double power = 1; power <= 2e19L; power *= 10) {
    around(power);
  }
  for (int bit = 0; bit < 64; ++bit) {
    around(static_cast<long double>(std::uint64_t{1} << bit));
  }
  return numbers;
}

TEST(PutDecimal, AroundEveryBoundaryOfEveryWidth) {
  for (const auto n : AroundEveryBoundary<std::int32_t>()) ExpectAsTheLibrary(n);
  for (const auto n : AroundEveryBoundary<std::uint32_t>()) ExpectAsTheLibrary(n);
  for (const auto n : AroundEveryBoundary<std::int64_t>()) ExpectAsTheLibrary(n);
  for (const auto n : AroundEveryBoundary<std::uint64_t>()) ExpectAsTheLibrary(n);
  for (const auto n : AroundEveryBoundary<std::int16_t>()) ExpectAsTheLibrary(n);
  for (const auto n : AroundEveryBoundary<std::uint8_t>()) ExpectAsTheLibrary(n);
}

// Every number a document's frames, angles and bone numbers commonly take, and a million of
// every width drawn with a fixed seed.
TEST(PutDecimal, EverySmallNumberAndADrawnMillion) {
  for (std::int32_t n = -100000; n <= 1000000; ++n) {
    ExpectAsTheLibrary(n);
  }
  std::uint64_t state = 0x2545F4914F6CDD1DU;
  for (int i = 0; i < 1'000'000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;  // Knuth's MMIX generator
    // Shifted by a drawn amount, so that every count of digits is drawn about as often.
    const std::uint64_t bits = state >> (state & 63);
    ExpectAsTheLibrary(static_cast<std::uint32_t>(bits));
    ExpectAsTheLibrary(static_cast<std::int32_t>(bits));
    ExpectAsTheLibrary(bits);
    ExpectAsTheLibrary(static_cast<std::int64_t>(bits));
  }
}

}  // namespace
}  // namespace wakegen
