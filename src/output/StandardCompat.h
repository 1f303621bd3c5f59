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
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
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
  return ShortestChars(first, last, value, false);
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

}  // namespace wakegen::compat::standin

namespace wakegen::compat {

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
