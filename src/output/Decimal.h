#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace wakegen {

namespace decimal {

// "00" to "99": the digits are written two at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// For a 32-bit number of bit length b + 1, (value + kCountSteps[b]) >> 32 is its count of
// decimal digits: the count of the smallest such number, plus one past the power of ten that
// the bit length may still reach.
inline constexpr std::array<std::uint64_t, 32> kCountSteps = [] {
  std::array<std::uint64_t, 32> steps{};
  for (int b = 0; b < 32; ++b) {
    const std::uint64_t smallest = std::uint64_t{1} << b;
    const std::uint64_t largest = (std::uint64_t{1} << (b + 1)) - 1;
    std::uint64_t digits = 1;
    std::uint64_t power = 10;
    for (; power <= smallest; power *= 10) {
      ++digits;
    }
    steps[static_cast<std::size_t>(b)] =
        (digits << 32) + (power <= largest ? (std::uint64_t{1} << 32) - power : 0);
  }
  return steps;
}();

inline int DigitCount(std::uint32_t value) {
  const int bits = 31 - std::countl_zero(value | 1);
  return static_cast<int>((value + kCountSteps[static_cast<std::size_t>(bits)]) >> 32);
}

// Writes `value` in decimal at `out`, two digits at a time from the last; returns the end.
inline char* PutUnsigned(char* out, std::uint32_t value) {
  char* end = out + DigitCount(value);
  char* at = end;
  while (value >= 100) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(at - 2, &kDigitPairs[2 * value], 2);
  } else {
    at[-1] = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace decimal

// Writes `number` in plain decimal at `out` (a '-' before a negative one), exactly as
// std::to_chars(out, out + 24, number) does, and returns the end. The document's numbers (bone
// numbers, frames, angles) fit in 32 bits: those take the short way, without a call.
template <std::integral Number>
requires(!std::same_as<Number, bool>) char* PutDecimal(char* out, Number number) {
  using Unsigned = std::make_unsigned_t<Number>;
  auto magnitude = static_cast<Unsigned>(number);
  if constexpr (std::is_signed_v<Number>) {
    if (number < 0) {
      *out++ = '-';
      magnitude = static_cast<Unsigned>(Unsigned{0} - magnitude);
    }
  }
  if constexpr (sizeof(Number) > sizeof(std::uint32_t)) {
    if (magnitude > UINT32_MAX) {
      return std::to_chars(out, out + 24, magnitude).ptr;
    }
  }
  return decimal::PutUnsigned(out, static_cast<std::uint32_t>(magnitude));
}

}  // namespace wakegen
