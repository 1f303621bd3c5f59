#include "generator/Conversions.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

#include "output/BoneNumbers.h"
#include "output/RunError.h"
#include "output/StandardCompat.h"

namespace wakegen {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the longest prefix of `s` that reads as [sign] mantissa [exponent], 0 if none.
// The mantissa needs a digit before or after its period; an exponent without digits is not
// part of the number.
std::size_t ScanNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
  }
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return 0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      ++j;
    }
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) {
        ++j;
      }
      i = j;
    }
  }
  return i;
}

// Whether a scanned number too large or too small for a double is large (true) or tiny.
// The decimal magnitude is the count of integer digits past leading zeros, or minus the zeros
// right after the period, plus the exponent (saturated, so absurd exponents stay absurd).
bool IsHuge(std::string_view number) {
  std::size_t i = (number[0] == '+' || number[0] == '-') ? 1 : 0;
  long long magnitude = 0;
  bool seenNonZero = false;
  for (; i < number.size() && IsDigit(number[i]); ++i) {
    seenNonZero = seenNonZero || number[i] != '0';
    magnitude += seenNonZero ? 1 : 0;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && IsDigit(number[i]) && !seenNonZero; ++i) {
      seenNonZero = number[i] != '0';
      magnitude -= seenNonZero ? 0 : 1;
    }
    while (i < number.size() && IsDigit(number[i])) {
      ++i;
    }
  }
  long long exponent = 0;
  if (i < number.size()) {  // the exponent
    ++i;
    const bool negative = number[i] == '-';
    i += (number[i] == '+' || number[i] == '-') ? 1U : 0U;
    constexpr long long kCap = 1'000'000'000'000LL;
    for (; i < number.size(); ++i) {
      exponent = exponent > kCap ? exponent : exponent * 10 + (number[i] - '0');
    }
    exponent = negative ? -exponent : exponent;
  }
  return magnitude + exponent > 0;
}

// The value of a number ScanNumber accepted; tiny values become 0, huge ones infinite.
double ValueOf(std::string_view number) {
  const bool negative = number[0] == '-';
  const std::string_view unsigned_part =
      (number[0] == '+' || number[0] == '-') ? number.substr(1) : number;
  double value = 0.0;
  const auto result =
      compat::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = IsHuge(number) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

// Nearest integer, a tie going to the even neighbour.
double RoundHalfEven(double value) {
  double rounded = std::floor(value);
  const double fraction = value - rounded;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
    rounded += 1.0;
  }
  return rounded;
}

}  // namespace

double StrictDouble(std::string_view text, std::string_view field) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) {
    ++begin;
  }
  while (end > begin && IsBlank(text[end - 1])) {
    --end;
  }
  const std::string_view core = text.substr(begin, end - begin);
  if (core.empty() || ScanNumber(core) != core.size()) {
    FailField(ErrorKind::TypeMismatch, field, text, "is not a number");
  }
  return ValueOf(core);
}

std::int32_t StrictInteger(std::string_view text, std::string_view field) {
  return RoundToInt32(StrictDouble(text, field), text, field);
}

double LeadingNumber(std::string_view text, std::string_view field) {
  (void)field;  // this conversion never fails on text
  std::string packed;
  packed.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') {
      packed += c;
    }
  }
  const std::size_t length = ScanNumber(packed);
  return length == 0 ? 0.0 : ValueOf(std::string_view(packed).substr(0, length));
}

std::int32_t LeadingInteger(std::string_view text, std::string_view field) {
  return RoundToInt32(LeadingNumber(text, field), text, field);
}

std::int32_t RoundToInt32(double value, std::string_view text, std::string_view field) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= static_cast<double>(kSmallestNumber) &&
        rounded <= static_cast<double>(kLargestNumber))) {
    FailField(ErrorKind::Overflow, field, text, "is out of range");
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace wakegen
