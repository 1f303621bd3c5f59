#pragma once

#include <cstdint>
#include <string_view>

namespace wakegen {

// The three ways a typed text becomes a number. `field` names the text in failure messages.

// The whole text must be a number: optional blanks, sign, digits with an optional fraction and
// exponent, optional blanks. Anything else is a type mismatch.
double StrictDouble(std::string_view text, std::string_view field);

// StrictDouble rounded to the nearest integer, ties to even; outside 32 bits is an overflow.
std::int32_t StrictInteger(std::string_view text, std::string_view field);

// The number the text begins with, blanks, tabs and line feeds ignored wherever they stand;
// 0 when the text does not begin with a number. Never fails on text.
double LeadingNumber(std::string_view text, std::string_view field);

// LeadingNumber rounded like StrictInteger.
std::int32_t LeadingInteger(std::string_view text, std::string_view field);

// Rounds to the nearest 32-bit integer, ties to even; `text` is quoted when it overflows.
std::int32_t RoundToInt32(double value, std::string_view text, std::string_view field);

}  // namespace wakegen
