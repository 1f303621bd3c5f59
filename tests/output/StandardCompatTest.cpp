#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "output/StandardCompat.h"

namespace wakegen {
namespace {

// The stand-ins must write what this build's library writes, so that a build that uses them
// writes the same documents.

template <typename Real>
std::string LibraryText(Real value) {
  char text[400];
  return {text,
          static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text)};
}

// The error check does not stop the test, so a failed conversion is reported and its text still
// compared.
template <typename Real>
std::string StandInText(Real value) {
  char text[400];
  const auto result = compat::standin::ToChars(text, text + sizeof text, value);
  EXPECT_EQ(result.ec, std::errc{});
  return {text, static_cast<std::size_t>(result.ptr - text)};
}

// Copying the bytes reaches values that are awkward to write as literals, such as pattern 1, the
// smallest subnormal.
float FloatFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct NamedFloat {
  const char* Name;
  float Value;
};

TEST(StandInToChars, FloatsAsTheLibraryWritesThem) {
  // Comparing text also tells -0 from 0, which compare equal as floats. 8388608 is 2^23: floats
  // just below it lie 0.5 apart and those above it 1 apart, so the range that reads back as this
  // value is lopsided.
  const NamedFloat cases[] = {
      {"zero", 0.0F},
      {"negative zero", -0.0F},
      {"one", 1.0F},
      {"a tenth", 0.1F},
      {"a third", 1.0F / 3.0F},
      {"a whole number", 20.0F},
      {"negative", -40.5F},
      {"ten thousandth: scientific is shorter", 0.0001F},
      {"a thousandth: fixed is shorter", 0.001F},
      {"ten to the tenth", 1e10F},
      {"a large whole number: fixed is shorter", 123456790.0F},
      {"two to the 24th", 16777216.0F},
      {"beyond exact whole numbers", 16777217.0F * 3.0F},
      {"largest", FLT_MAX},
      {"smallest normal", FLT_MIN},
      {"smallest subnormal", FloatFromBits(1)},
      {"largest subnormal", FloatFromBits(0x007FFFFF)},
      {"a power of two, wide below", 8388608.0F},
      {"just above a power of two", FloatFromBits(0x4B000001)},
      {"a joint angle", 0.70710677F},
      {"a frame time", 45.0F / 24.0F},
      {"infinity", std::numeric_limits<float>::infinity()},
  };
  for (const NamedFloat& c : cases) {
    EXPECT_EQ(StandInText(c.Value), LibraryText(c.Value)) << c.Name;
  }
}

// A sample of float bit patterns, named.
struct FloatSample {
  const char* Name;
  std::vector<std::uint32_t> (*Bits)();
};

// Spread over every exponent and sign: bit patterns a large odd step apart.
std::vector<std::uint32_t> AcrossAllBitPatterns() {
  std::vector<std::uint32_t> bits;
  for (std::uint64_t b = 0; b <= 0xFFFFFFFFU; b += 104729) {
    bits.push_back(static_cast<std::uint32_t>(b));
  }
  return bits;
}

// The ends of every binade, where the float below is nearer than the one above (the rounding
// interval is lopsided) and where the digits carry into a new decade.
std::vector<std::uint32_t> EdgesOfEveryBinade() {
  std::vector<std::uint32_t> bits;
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (const std::uint32_t fraction :
         {0U, 1U, 2U, 3U, 0x400000U, 0x7FFFFDU, 0x7FFFFEU, 0x7FFFFFU}) {
      for (const std::uint32_t sign : {0U, 0x80000000U}) {
        bits.push_back(sign | exponent << 23 | fraction);
      }
    }
  }
  return bits;
}

// The floats nearest each power of ten a float reaches and the eight around each: the digits'
// count changes there, and so may the choice of fixed or scientific form.
std::vector<std::uint32_t> AroundPowersOfTen() {
  std::vector<std::uint32_t> bits;
  for (int exponent = -45; exponent <= 38; ++exponent) {
    const std::string text = "1e" + std::to_string(exponent);
    const std::uint32_t nearest =
        compat::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr));
    for (std::uint32_t step = 0; step <= 8; ++step) {
      if (nearest + step >= 4 && nearest + step < 0x7F800000) {
        bits.push_back(nearest + step - 4);
      }
    }
  }
  return bits;
}

// Every float of a few stretches: the first subnormals, whole numbers near 2^23 and 2^24 (past
// which the fixed form spells out the exact value), and every float from 1 to 1.0625.
std::vector<std::uint32_t> EveryFloatOfSomeStretches() {
  std::vector<std::uint32_t> bits;
  for (std::uint32_t b = 1; b <= 0x20000; ++b) {
    bits.push_back(b);
  }
  for (const std::uint32_t power : {0x4B000000U, 0x4B800000U}) {  // 2^23 and 2^24
    for (std::uint32_t b = power - 0x10000; b <= power + 0x10000; ++b) {
      bits.push_back(b);
    }
  }
  for (std::uint32_t b = 0x3F800000; b <= 0x3F880000; ++b) {
    bits.push_back(b);
  }
  return bits;
}

// Four million bit patterns drawn with a fixed seed, so that every run checks the same.
std::vector<std::uint32_t> DrawnWithAFixedSeed() {
  std::vector<std::uint32_t> bits;
  std::uint64_t state = 0x9E3779B97F4A7C15U;
  for (int i = 0; i < 4'000'000; ++i) {
    state = state * 6364136223846793005U + 1442695040888963407U;  // Knuth's MMIX generator
    bits.push_back(static_cast<std::uint32_t>(state >> 32));
  }
  return bits;
}

class StandInFloatChars : public testing::TestWithParam<FloatSample> {};

TEST_P(StandInFloatChars, AsTheLibraryWritesThem) {
  int differences = 0;
  for (const std::uint32_t bits : GetParam().Bits()) {
    const float value = FloatFromBits(bits);
    if (value != value) {
      continue;  // NaN: no document holds one
    }
    if (StandInText(value) != LibraryText(value) && ++differences <= 5) {
      ADD_FAILURE() << "bits " << std::hex << bits << ": " << StandInText(value) << " against "
                    << LibraryText(value);
    }
  }
  EXPECT_EQ(differences, 0);
}

const FloatSample kFloatSamples[] = {
    {"AcrossAllBitPatterns", AcrossAllBitPatterns},
    {"EdgesOfEveryBinade", EdgesOfEveryBinade},
    {"AroundPowersOfTen", AroundPowersOfTen},
    {"EveryFloatOfSomeStretches", EveryFloatOfSomeStretches},
    {"DrawnWithAFixedSeed", DrawnWithAFixedSeed},
};

INSTANTIATE_TEST_SUITE_P(Samples, StandInFloatChars, testing::ValuesIn(kFloatSamples),
                         [](const testing::TestParamInfo<FloatSample>& param) {
                           return std::string(param.param.Name);
                         });

TEST(StandInToChars, FixedDoublesAsTheLibraryWritesThem) {
  // 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself becomes
  // 9007199254740992.
  const double cases[] = {0.0,   20.0,    -40.0,    0.5,      123.456, 1e-7,
                          1e15,  1e22,    1e23,     0.1,      2.5e-5,  9007199254740993.0,
                          1e300, -1e-300, 4.9e-324, 1.0 / 3.0};
  for (const double value : cases) {
    // Fixed notation has no exponent to shorten it: 1e300 takes 301 digits and 4.9e-324 more than
    // 320 decimals, so 400 characters leave room for either.
    char library[400];
    const auto end =
        std::to_chars(library, library + sizeof library, value, std::chars_format::fixed).ptr;
    char standIn[400];
    const auto result = compat::standin::ToChars(standIn, standIn + sizeof standIn, value,
                                                 std::chars_format::fixed);
    EXPECT_EQ(std::string_view(standIn, static_cast<std::size_t>(result.ptr - standIn)),
              std::string_view(library, static_cast<std::size_t>(end - library)))
        << value;
  }
}

TEST(StandInToChars, TooSmallABufferSaysSo) {
  char text[3];
  // "0.125" needs five characters and the buffer has three; on this error the returned pointer
  // must be the buffer's end.
  const auto result = compat::standin::ToChars(text, text + sizeof text, 0.125F);
  EXPECT_EQ(result.ec, std::errc::value_too_large);
  EXPECT_EQ(result.ptr, text + sizeof text);
}

struct NamedText {
  const char* Name;
  const char* Text;
};

TEST(StandInFromChars, DoublesAsTheLibraryReadsThem) {
  const NamedText cases[] = {
      {"whole", "20"},
      {"fraction", "2.5"},
      {"exponent", "1e5"},
      {"upper-case exponent", "25E-1"},
      {"many digits", "3.14159265358979323846264338327950288"},
      {"a halfway case", "9007199254740993"},
      {"overflow", "1e400"},
      {"underflow to zero", "1e-400"},
      {"subnormal", "4.9e-324"},
      {"trailing text", "12abc"},
      {"no digits", "abc"},
  };
  for (const NamedText& c : cases) {
    const std::string_view text = c.Text;
    // Both start at -1, which none of the texts spells, so a value written for "abc", where the
    // library leaves its argument alone, would show.
    double library = -1.0;
    double standIn = -1.0;
    const auto expected = std::from_chars(text.data(), text.data() + text.size(), library);
    const auto actual = compat::standin::FromChars(text.data(), text.data() + text.size(), standIn);
    EXPECT_EQ(actual.ec, expected.ec) << c.Name;
    // The stop position matters for partial reads: "12abc" gives 12 and stops after two
    // characters, and "abc" stops at its start.
    EXPECT_EQ(actual.ptr, expected.ptr) << c.Name;
    EXPECT_EQ(standIn, library) << c.Name;
  }
}

TEST(StandInBitCast, KeepsTheBits) {
  // 1.0 has exponent field 127 and an empty fraction; -2.5 is -1.25 * 2, so it has the sign bit,
  // field 128 and fraction 0.25.
  EXPECT_EQ(compat::standin::BitCast<std::uint32_t>(1.0F), 0x3F800000U);
  EXPECT_EQ(compat::standin::BitCast<float>(0xC0200000U), -2.5F);
}

// The stand-in containers hold what the library's pmr containers hold, given the same resource
// (the stand-in's resource names no memory of its own).
TEST(StandInPmr, ContainersHoldWhatTheLibrarysHold) {
  std::array<std::byte, 256> room{};
  compat::standin::pmr::monotonic_buffer_resource standInRoom(room.data(), room.size());
  compat::standin::pmr::vector<int> numbers(&standInRoom);
  compat::standin::pmr::unordered_map<int, int> squares(&standInRoom);
  compat::pmr::monotonic_buffer_resource libraryRoom(room.data(), room.size());
  compat::pmr::vector<int> libraryNumbers(&libraryRoom);
  for (int i = 0; i < 1000; ++i) {  // past the room, into the heap
    numbers.push_back(i);
    squares.try_emplace(i, i * i);
    libraryNumbers.push_back(i);
  }
  EXPECT_TRUE(
      std::equal(numbers.begin(), numbers.end(), libraryNumbers.begin(), libraryNumbers.end()));
  ASSERT_EQ(squares.size(), 1000U);
  EXPECT_EQ(squares.at(999), 998001);
}

}  // namespace
}  // namespace wakegen
