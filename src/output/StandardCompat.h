#pragma once

// The few pieces of the C++20 library that some standard libraries still lack (the libc++ of the
// WebAssembly build). Where the library has a piece, compat:: names the library's own, so a build
// with such a library behaves exactly as before; elsewhere it names the stand-in made here from
// older pieces. The stand-ins are always compiled, so that they can be checked against the
// library's own wherever it has them.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>
#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif
#if defined(__cpp_lib_memory_resource)
#include <memory_resource>
#endif

namespace wakegen::compat::standin {

// An array whose elements are left uninitialised, for buffers that are written before read.
template <typename Array>
requires std::is_unbounded_array_v<Array> std::unique_ptr<Array> MakeUniqueForOverwrite(
    std::size_t size) {
  return std::unique_ptr<Array>(new std::remove_extent_t<Array>[size]);
}

template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To BitCast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// A finite positive number as the fewest significant decimal digits that read back as it (the
// closest such digits when several do): Digits[0].Digits[1..] times 10 to the Exponent.
struct ShortestDecimal {
  char Digits[24];
  int Count;
  int Exponent;
};

template <typename Real>
Real ReadBack(const char* text) {
  if constexpr (std::is_same_v<Real, float>) {
    return std::strtof(text, nullptr);
  } else {
    return std::strtod(text, nullptr);
  }
}

// Digits and exponent of `text` in the form printf's %e writes ("d.ddde+XX").
inline ShortestDecimal FromScientific(const char* text) {
  ShortestDecimal decimal{};
  const char* c = text;
  for (; *c != 'e'; ++c) {
    if (*c != '.') {
      decimal.Digits[decimal.Count++] = *c;
    }
  }
  decimal.Exponent = std::atoi(c + 1);
  while (decimal.Count > 1 && decimal.Digits[decimal.Count - 1] == '0') {
    --decimal.Count;
  }
  return decimal;
}

template <typename Real>
ShortestDecimal Shortest(Real value) {
  constexpr int kMostDigits = std::is_same_v<Real, float> ? 9 : 17;
  ShortestDecimal found{};
  for (int count = 1; count <= kMostDigits; ++count) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
    if (ReadBack<Real>(text) == value) {
      return FromScientific(text);
    }
    // Where the number lies at the edge of a binade, the digits one step away on the wide side
    // may read back when the nearest do not.
    found = FromScientific(text);
    std::uint64_t mantissa = 0;
    for (int i = 0; i < count; ++i) {
      mantissa =
          mantissa * 10 + static_cast<std::uint64_t>(i < found.Count ? found.Digits[i] - '0' : 0);
    }
    const int scale = found.Exponent - (count - 1);
    for (const std::uint64_t neighbour : {mantissa + 1, mantissa - 1}) {
      if (neighbour == 0) {
        continue;
      }
      std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(neighbour),
                    scale);
      if (ReadBack<Real>(text) == value) {
        ShortestDecimal decimal{};
        decimal.Count = std::snprintf(decimal.Digits, sizeof decimal.Digits, "%llu",
                                      static_cast<unsigned long long>(neighbour));
        decimal.Exponent = scale + decimal.Count - 1;
        while (decimal.Count > 1 && decimal.Digits[decimal.Count - 1] == '0') {
          --decimal.Count;
        }
        return decimal;
      }
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", kMostDigits - 1, static_cast<double>(value));
  return FromScientific(text);
}

// The shortest decimal of a float by integer arithmetic alone, after Ulf Adams' Ryu ("Ryu: fast
// float-to-string conversion", PLDI 2018): the bounds of the float's rounding interval are
// scaled by a power of five held in 64 bits, and digits are taken off while both bounds still
// differ. No long double, no printf: a library without float to_chars (the WebAssembly
// build's) would otherwise format every float through long-double arithmetic in software.
namespace ryu {

__extension__ using Wide = unsigned __int128;

inline constexpr int kInverseBits = 59;  // bits of the scaled inverse powers of five
inline constexpr int kPowerBits = 61;    // bits of the scaled powers of five

// The bits of 5^e: ceil(log2(5^e)), 1 for e = 0 (exact for 0 <= e <= 3528).
constexpr int PowerOfFiveBits(int e) {
  return static_cast<int>((static_cast<std::uint32_t>(e) * 1217359) >> 19) + 1;
}
// floor(log10(2^e)) and floor(log10(5^e)) for 0 <= e <= 1650.
constexpr int Log10OfPowerOfTwo(int e) {
  return static_cast<int>((static_cast<std::uint32_t>(e) * 78913) >> 18);
}
constexpr int Log10OfPowerOfFive(int e) {
  return static_cast<int>((static_cast<std::uint32_t>(e) * 732923) >> 20);
}

constexpr Wide PowerOfFive(int e) {
  Wide power = 1;
  for (int i = 0; i < e; ++i) {
    power *= 5;
  }
  return power;
}

// 2^(bits(5^q) - 1 + kInverseBits) / 5^q, rounded up, for the exponents of floats at least 1.
struct InverseTable {
  std::uint64_t Value[31];
  constexpr InverseTable() : Value{} {
    for (int q = 0; q < 31; ++q) {
      const int shift = PowerOfFiveBits(q) - 1 + kInverseBits;
      // 2^128 itself does not fit; 5^q never divides it, so 2^128 - 1 gives the same quotient.
      const Wide numerator = shift == 128 ? ~Wide{0} : Wide{1} << shift;
      Value[q] = static_cast<std::uint64_t>(numerator / PowerOfFive(q)) + 1;
    }
  }
};
// The top kPowerBits bits of 5^i, for the exponents of floats below 1.
struct PowerTable {
  std::uint64_t Value[48];
  constexpr PowerTable() : Value{} {
    for (int i = 0; i < 48; ++i) {
      const int shift = PowerOfFiveBits(i) - kPowerBits;
      const Wide power = PowerOfFive(i);
      Value[i] = static_cast<std::uint64_t>(shift >= 0 ? power >> shift : power << -shift);
    }
  }
};
inline constexpr InverseTable kInverse;
inline constexpr PowerTable kPower;

// (m * factor) >> shift, for shift > 32, without a 128-bit product.
constexpr std::uint32_t MultiplyShift(std::uint32_t m, std::uint64_t factor, int shift) {
  const std::uint64_t low = std::uint64_t{m} * static_cast<std::uint32_t>(factor);
  const std::uint64_t high = std::uint64_t{m} * (factor >> 32);
  return static_cast<std::uint32_t>(((low >> 32) + high) >> (shift - 32));
}

constexpr bool MultipleOfPowerOfFive(std::uint32_t value, int p) {
  int count = 0;
  for (; value % 5 == 0 && value != 0; value /= 5) {
    ++count;
  }
  return count >= p;
}
constexpr bool MultipleOfPowerOfTwo(std::uint32_t value, int p) {
  return (value & ((std::uint32_t{1} << p) - 1)) == 0;
}

// The fewest digits that read back as the positive finite float of `bits`, the nearest such
// when several do (the even one of two as near): Digits times 10 to Exponent.
struct Decimal {
  std::uint32_t Digits;
  int Exponent;
};

constexpr Decimal Shortest(std::uint32_t bits) {
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  // The float is m2 * 2^e2; two more bits make room for the interval's bounds.
  const int e2 = (biased == 0 ? 1 : biased) - 127 - 23 - 2;
  const std::uint32_t m2 = biased == 0 ? fraction : fraction | (std::uint32_t{1} << 23);
  const bool even = (m2 & 1) == 0;
  const std::uint32_t mv = 4 * m2;
  const std::uint32_t mp = 4 * m2 + 2;
  // At the bottom of a binade the float below is nearer: the interval is narrower there.
  const std::uint32_t lowerShift = fraction != 0 || biased <= 1 ? 1 : 0;
  const std::uint32_t mm = 4 * m2 - 1 - lowerShift;

  std::uint32_t vr = 0;
  std::uint32_t vp = 0;
  std::uint32_t vm = 0;
  int e10 = 0;
  bool vmTrailingZeros = false;
  bool vrTrailingZeros = false;
  std::uint32_t lastRemoved = 0;
  if (e2 >= 0) {
    const int q = Log10OfPowerOfTwo(e2);
    e10 = q;
    const int k = kInverseBits + PowerOfFiveBits(q) - 1;
    const int i = -e2 + q + k;
    vr = MultiplyShift(mv, kInverse.Value[q], i);
    vp = MultiplyShift(mp, kInverse.Value[q], i);
    vm = MultiplyShift(mm, kInverse.Value[q], i);
    if (q != 0 && (vp - 1) / 10 <= vm / 10) {
      // The digit below the last that stays, which the rounding needs.
      const int l = kInverseBits + PowerOfFiveBits(q - 1) - 1;
      lastRemoved = MultiplyShift(mv, kInverse.Value[q - 1], -e2 + q - 1 + l) % 10;
    }
    if (q <= 9) {
      // Only one of mp, mv and mm can be a multiple of 5, if any.
      if (mv % 5 == 0) {
        vrTrailingZeros = MultipleOfPowerOfFive(mv, q);
      } else if (even) {
        vmTrailingZeros = MultipleOfPowerOfFive(mm, q);
      } else {
        vp -= MultipleOfPowerOfFive(mp, q) ? 1U : 0U;
      }
    }
  } else {
    const int q = Log10OfPowerOfFive(-e2);
    e10 = q + e2;
    const int i = -e2 - q;
    const int k = PowerOfFiveBits(i) - kPowerBits;
    int j = q - k;
    vr = MultiplyShift(mv, kPower.Value[i], j);
    vp = MultiplyShift(mp, kPower.Value[i], j);
    vm = MultiplyShift(mm, kPower.Value[i], j);
    if (q != 0 && (vp - 1) / 10 <= vm / 10) {
      j = q - 1 - (PowerOfFiveBits(i + 1) - kPowerBits);
      lastRemoved = MultiplyShift(mv, kPower.Value[i + 1], j) % 10;
    }
    if (q <= 1) {
      // mv = 4 * m2 always has at least two trailing zero bits.
      vrTrailingZeros = true;
      if (even) {
        vmTrailingZeros = lowerShift == 1;  // mm = mv - 1 - lowerShift
      } else {
        --vp;  // mp = mv + 2 always has at least one trailing zero bit
      }
    } else if (q < 31) {
      vrTrailingZeros = MultipleOfPowerOfTwo(mv, q - 1);
    }
  }

  int removed = 0;
  std::uint32_t digits = 0;
  if (vmTrailingZeros || vrTrailingZeros) {
    // Rare: the bounds or the value are exact in the digits kept.
    // Drops the last digit of the value and of both bounds, keeping what it was.
    const auto dropDigit = [&] {
      vrTrailingZeros &= lastRemoved == 0;
      lastRemoved = vr % 10;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++removed;
    };
    while (vp / 10 > vm / 10) {
      vmTrailingZeros &= vm % 10 == 0;
      dropDigit();
    }
    while (vmTrailingZeros && vm % 10 == 0) {
      dropDigit();
    }
    if (vrTrailingZeros && lastRemoved == 5 && vr % 2 == 0) {
      lastRemoved = 4;  // exactly halfway: to the even digit
    }
    digits = vr + (((vr == vm && (!even || !vmTrailingZeros)) || lastRemoved >= 5) ? 1U : 0U);
  } else {
    while (vp / 10 > vm / 10) {
      lastRemoved = vr % 10;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++removed;
    }
    digits = vr + ((vr == vm || lastRemoved >= 5) ? 1U : 0U);
  }
  return {digits, e10 + removed};
}

// Writes `value` (below 10^10) in decimal at `out`, returning the end.
inline char* PutDigits(char* out, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + count;
}

inline int DigitCount(Wide value) {
  int count = 1;
  for (; value >= 10; value /= 10) {
    ++count;
  }
  return count;
}

// A float as std::to_chars(first, last, value) writes it: the shortest digits that read back,
// in fixed form where that is no longer than the scientific one; a whole number past 2^24 in
// fixed form with every digit of its exact value.
inline std::to_chars_result FloatChars(char* first, char* last, float value) {
  char text[64];
  char* out = text;
  const std::uint32_t bits = __builtin_bit_cast(std::uint32_t, value);
  if ((bits >> 31) != 0) {
    *out++ = '-';
  }
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  if (magnitude >= 0x7F800000) {
    out = static_cast<char*>(std::memcpy(out, magnitude == 0x7F800000 ? "inf" : "nan", 3)) + 3;
  } else if (magnitude == 0) {
    *out++ = '0';
  } else {
    const Decimal decimal = Shortest(magnitude);
    const int count = DigitCount(decimal.Digits);
    const int exponent = decimal.Exponent + count - 1;  // of the first digit
    const int exponentDigits = exponent <= -100 || exponent >= 100 ? 3 : 2;
    const int scientificSize = count + (count > 1 ? 1 : 0) + 2 + exponentDigits;
    const int fixedSize = exponent < 0            ? count + 1 - exponent
                          : count <= exponent + 1 ? exponent + 1
                                                  : count + 1;
    if (fixedSize <= scientificSize) {
      if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = static_cast<char*>(std::memset(out, '0', static_cast<std::size_t>(-exponent - 1))) -
              exponent - 1;
        out = PutDigits(out, decimal.Digits, count);
      } else if (count <= exponent + 1) {
        const std::uint32_t exponent2 = (magnitude >> 23) - 127;
        if (exponent2 >= 24) {
          // Past 2^24 every float is whole, and the fixed form spells out its exact value.
          const Wide whole = Wide{(magnitude & 0x7FFFFF) | 0x800000} << (exponent2 - 23);
          const int wholeDigits = DigitCount(whole);
          Wide rest = whole;
          for (int i = wholeDigits - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + static_cast<int>(rest % 10));
            rest /= 10;
          }
          out += wholeDigits;
        } else {
          out = PutDigits(out, decimal.Digits, count);
          out = static_cast<char*>(
                    std::memset(out, '0', static_cast<std::size_t>(exponent + 1 - count))) +
                (exponent + 1 - count);
        }
      } else {
        char digits[10];
        PutDigits(digits, decimal.Digits, count);
        const auto whole = static_cast<std::size_t>(exponent + 1);
        out = static_cast<char*>(std::memcpy(out, digits, whole)) + whole;
        *out++ = '.';
        out = static_cast<char*>(
                  std::memcpy(out, digits + whole, static_cast<std::size_t>(count) - whole)) +
              (static_cast<std::size_t>(count) - whole);
      }
    } else {
      char digits[10];
      PutDigits(digits, decimal.Digits, count);
      *out++ = digits[0];
      if (count > 1) {
        *out++ = '.';
        out =
            static_cast<char*>(std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1))) +
            (count - 1);
      }
      *out++ = 'e';
      *out++ = exponent < 0 ? '-' : '+';
      out = PutDigits(out, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent),
                      exponentDigits);
    }
  }
  const auto size = static_cast<std::size_t>(out - text);
  if (static_cast<std::size_t>(last - first) < size) {
    return {last, std::errc::value_too_large};
  }
  std::memcpy(first, text, size);
  return {first + size, std::errc{}};
}

}  // namespace ryu

inline std::to_chars_result Put(char* first, char* last, const char* text, std::size_t size) {
  if (static_cast<std::size_t>(last - first) < size) {
    return {last, std::errc::value_too_large};
  }
  std::memcpy(first, text, size);
  return {first + size, std::errc{}};
}

// The fixed form of the shortest digits; whole numbers beyond the digits a Real holds exactly
// in all their digits, as printf's %f writes them.
template <typename Real>
std::string FixedText(Real value, const ShortestDecimal& decimal) {
  std::string text;
  // 2 to the number of the Real's significand bits.
  const double exactLimit = std::ldexp(1.0, std::numeric_limits<Real>::digits);
  if (static_cast<double>(value) >= exactLimit) {
    char exact[400];
    const int size = std::snprintf(exact, sizeof exact, "%.0f", static_cast<double>(value));
    return std::string(exact, static_cast<std::size_t>(size));
  }
  if (decimal.Exponent < 0) {
    text = "0.";
    text.append(static_cast<std::size_t>(-decimal.Exponent - 1), '0');
    text.append(decimal.Digits, static_cast<std::size_t>(decimal.Count));
    return text;
  }
  const auto whole = static_cast<std::size_t>(decimal.Exponent + 1);
  const auto count = static_cast<std::size_t>(decimal.Count);
  if (count <= whole) {
    text.append(decimal.Digits, count);
    text.append(whole - count, '0');
    return text;
  }
  text.append(decimal.Digits, whole);
  text += '.';
  text.append(decimal.Digits + whole, count - whole);
  return text;
}

inline std::string ScientificText(const ShortestDecimal& decimal) {
  std::string text(1, decimal.Digits[0]);
  if (decimal.Count > 1) {
    text += '.';
    text.append(decimal.Digits + 1, static_cast<std::size_t>(decimal.Count - 1));
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%c%02d", decimal.Exponent < 0 ? '-' : '+',
                std::abs(decimal.Exponent));
  return text + exponent;
}

// The shortest form that reads back as `value`: fixed or scientific, fixed when both are as long
// (or fixed only, when `fixedOnly`).
template <typename Real>
std::to_chars_result ShortestChars(char* first, char* last, Real value, bool fixedOnly) {
  std::string text;
  if (std::signbit(value)) {
    text = "-";
    value = -value;
  }
  if (std::isnan(value) || std::isinf(value)) {
    text += std::isnan(value) ? "nan" : "inf";
  } else if (value == 0) {
    text += "0";
  } else {
    const ShortestDecimal decimal = Shortest(value);
    const std::string fixed = FixedText(value, decimal);
    const std::string scientific = ScientificText(decimal);
    text += fixedOnly || fixed.size() <= scientific.size() ? fixed : scientific;
  }
  return Put(first, last, text.data(), text.size());
}

// The shortest form that reads back as the same float, as std::to_chars(first, last, value).
inline std::to_chars_result ToChars(char* first, char* last, float value) {
  return ryu::FloatChars(first, last, value);
}
// The same for a double; with `format` fixed, std::to_chars(first, last, value, fixed).
inline std::to_chars_result ToChars(char* first, char* last, double value,
                                    std::chars_format format = std::chars_format{}) {
  return ShortestChars(first, last, value, format == std::chars_format::fixed);
}

// A decimal number without sign, as std::from_chars reads it in the general format: a value
// that overflows or underflows to zero is out of range and leaves `value` as it was.
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) {
    return {first, std::errc::invalid_argument};
  }
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE && (std::isinf(read) || read == 0.0)) {
    return {stop, std::errc::result_out_of_range};
  }
  value = read;
  return {stop, std::errc{}};
}

// Containers that take their memory from a resource named when they are made, as std::pmr's do:
// here the resource only stands for where the memory would come from, and every container takes
// it from the heap. Enough for code whose resources are a matter of speed, not of meaning.
namespace pmr {
class memory_resource {
 protected:
  memory_resource() = default;
};
class monotonic_buffer_resource : public memory_resource {
 public:
  monotonic_buffer_resource(void* /*buffer*/, std::size_t /*size*/) {}
};
template <typename T>
struct polymorphic_allocator : std::allocator<T> {
  using value_type = T;
  polymorphic_allocator() noexcept = default;
  // Not explicit, as std's: a container is made from the resource alone.
  polymorphic_allocator(memory_resource* /*resource*/) noexcept {}
  template <typename U>
  polymorphic_allocator(const polymorphic_allocator<U>& /*other*/) noexcept {}
  template <typename U>
  struct rebind {
    using other = polymorphic_allocator<U>;
  };
};
template <typename T>
using vector = std::vector<T, polymorphic_allocator<T>>;
template <typename Key, typename Value, typename Hash = std::hash<Key>>
using unordered_map = std::unordered_map<Key, Value, Hash, std::equal_to<Key>,
                                         polymorphic_allocator<std::pair<const Key, Value>>>;
}  // namespace pmr

}  // namespace wakegen::compat::standin

namespace wakegen::compat {

#if defined(__cpp_lib_memory_resource)
namespace pmr = std::pmr;
#else
namespace pmr = standin::pmr;
#endif

#if defined(__cpp_lib_smart_ptr_for_overwrite)
using std::make_unique_for_overwrite;
#else
template <typename Array>
std::unique_ptr<Array> make_unique_for_overwrite(std::size_t size) {
  return standin::MakeUniqueForOverwrite<Array>(size);
}
#endif

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
  return standin::BitCast<To>(from);
}
#endif

using std::from_chars;  // the integer ones, in every library
using std::to_chars;
#if !defined(__cpp_lib_to_chars)
inline std::to_chars_result to_chars(char* first, char* last, float value) {
  return standin::ToChars(first, last, value);
}
inline std::to_chars_result to_chars(char* first, char* last, double value) {
  return standin::ToChars(first, last, value);
}
inline std::to_chars_result to_chars(char* first, char* last, double value,
                                     std::chars_format format) {
  return standin::ToChars(first, last, value, format);
}
inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return standin::FromChars(first, last, value);
}
#endif

}  // namespace wakegen::compat
