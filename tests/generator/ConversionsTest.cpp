/*
 * Checks how typed texts become 32-bit integers, and how the failures are worded. Each row of a
 * table names one of three ways to convert, a text, and either the expected value or the kind of
 * error; Convert picks the function and one parameterised test judges the result. The strict way
 * accepts a text only if all of it is a number, while the leading way takes what number it finds
 * at the front and falls back to 0. All three round to the nearest integer, ties to even, and
 * report a value outside the range as an overflow.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "generator/Conversions.h"
#include "output/RunError.h"
#include "support/ExpectRunError.h"

namespace wakegen {
namespace {

// ThreadCountDouble reads the text strictly as a double, doubles it and only then rounds, so half
// units count.
enum class Way { Strict, Leading, ThreadCountDouble };

// Kind is read only when Value is empty, so rows with a value leave it out, and a failing row
// names it only for an overflow. Text is a std::string because some rows hold a NUL byte or a
// megabyte of digits.
struct Case {
  const char* Name;
  Way How;
  std::string Text;
  std::optional<std::int32_t> Value;  // nothing: the conversion fails with Kind
  ErrorKind Kind = ErrorKind::TypeMismatch;
};

std::int32_t Convert(const Case& c) {
  switch (c.How) {
    case Way::Strict:
      return StrictInteger(c.Text, "Field");
    case Way::Leading:
      return LeadingInteger(c.Text, "Field");
    case Way::ThreadCountDouble:
      // Doubling has to come before rounding: "2.5" gives 5, whereas rounding first would give 2
      // and then 4. The original text is passed along for the error message.
      return RoundToInt32(StrictDouble(c.Text, "Field") * 2.0, c.Text, "Field");
  }
  // Each enumerator returns inside the switch; this line only gives the function a result on the
  // path after it.
  return 0;
}

class ConversionTest : public testing::TestWithParam<Case> {};

TEST_P(ConversionTest, GivesTheValueOrTheFailure) {
  const Case& c = GetParam();
  if (c.Value.has_value()) {
    EXPECT_EQ(Convert(c), *c.Value);
    // A row with a value ends here, since the check below expects the conversion to throw.
    return;
  }
  EXPECT_RUN_ERROR(Convert(c), c.Kind, "Field: ");
}

// Ties go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. So -2147483648.5 still fits,
// while 2147483647.5 rounds up out of range. The leading way drops blanks, tabs and line feeds
// even between digits: "\t1\n2 .5" is 12.5, hence 12. For thread counts, 0.25 doubles to 0.5 and
// gives 0, and 0.75 doubles to 1.5 and gives 2. Literals such as "6\0" "7" are split because the
// escape would otherwise swallow the next digit, and their length is given so that the NUL does
// not end the text.
const Case kCases[] = {
    {"StrictPlain", Way::Strict, "15", 15},
    {"StrictBlanksAround", Way::Strict, "  15\t ", 15},
    {"StrictSigned", Way::Strict, "-3", -3},
    {"StrictPlusSign", Way::Strict, "+7", 7},
    {"StrictTieDown", Way::Strict, "12.5", 12},
    {"StrictTieUp", Way::Strict, "13.5", 14},
    {"StrictNegativeTie", Way::Strict, "-2.5", -2},
    {"StrictExponent", Way::Strict, "1.5e2", 150},
    {"StrictLeadingPeriod", Way::Strict, ".6", 1},
    {"StrictTrailingPeriod", Way::Strict, "4.", 4},
    {"StrictTinyIsZero", Way::Strict, "1e-400", 0},
    {"StrictLargest", Way::Strict, "2147483647", 2147483647},
    {"StrictSmallest", Way::Strict, "-2147483648", -2147483647 - 1},
    {"StrictSmallestTie", Way::Strict, "-2147483648.5", -2147483647 - 1},
    {"StrictEmpty", Way::Strict, "", std::nullopt},
    {"StrictBlanksOnly", Way::Strict, "   ", std::nullopt},
    {"StrictWord", Way::Strict, "abc", std::nullopt},
    {"StrictTrailingWord", Way::Strict, "7 bones", std::nullopt},
    {"StrictInnerBlank", Way::Strict, "1 5", std::nullopt},
    {"StrictComma", Way::Strict, "1,5", std::nullopt},
    {"StrictHex", Way::Strict, "0x10", std::nullopt},
    {"StrictBasicHex", Way::Strict, "&H10", std::nullopt},
    {"StrictNan", Way::Strict, "nan", std::nullopt},
    {"StrictInf", Way::Strict, "inf", std::nullopt},
    {"StrictDoubleSign", Way::Strict, "--5", std::nullopt},
    {"StrictTrailingSign", Way::Strict, "5-", std::nullopt},
    {"StrictBareExponent", Way::Strict, "1e", std::nullopt},
    {"StrictNul", Way::Strict, std::string("5\0", 2), std::nullopt},
    {"StrictPastLargest", Way::Strict, "2147483647.5", std::nullopt, ErrorKind::Overflow},
    {"StrictPastSmallest", Way::Strict, "-2147483649", std::nullopt, ErrorKind::Overflow},
    {"StrictHuge", Way::Strict, "1e400", std::nullopt, ErrorKind::Overflow},
    {"StrictHugeNegative", Way::Strict, "-1e400", std::nullopt, ErrorKind::Overflow},
    {"StrictBillion", Way::Strict, "1e9", 1000000000},
    {"StrictAbsurdExponent", Way::Strict, "1e99999999999999999999", std::nullopt,
     ErrorKind::Overflow},
    {"StrictManyDigits", Way::Strict, std::string(1 << 20, '9'), std::nullopt, ErrorKind::Overflow},
    {"LeadingWord", Way::Leading, "abc", 0},
    {"LeadingEmpty", Way::Leading, "", 0},
    {"LeadingTrailingWord", Way::Leading, "7 bones", 7},
    {"LeadingTieDown", Way::Leading, "2.5", 2},
    {"LeadingTieUp", Way::Leading, "3.5", 4},
    {"LeadingInnerBlank", Way::Leading, "1 5", 15},
    {"LeadingTabsAndLineFeeds", Way::Leading, "\t1\n2 .5", 12},
    {"LeadingComma", Way::Leading, "1,5", 1},
    {"LeadingHexIsZero", Way::Leading, "0x10", 0},
    {"LeadingBasicHexIsZero", Way::Leading, "&H10", 0},
    {"LeadingDoubleSign", Way::Leading, "--5", 0},
    {"LeadingTrailingSign", Way::Leading, "5-", 5},
    {"LeadingBareExponent", Way::Leading, "3e", 3},
    {"LeadingSpacedExponent", Way::Leading, "1 e 3", 1000},
    {"LeadingNegative", Way::Leading, "-4", -4},
    {"LeadingSignAlone", Way::Leading, "-", 0},
    {"LeadingNonAscii", Way::Leading,
     "\xC3\xA9"
     "5",
     0},
    {"LeadingNul", Way::Leading,
     std::string("6\0"
                 "7",
                 3),
     6},
    {"LeadingHuge", Way::Leading, "1e400", std::nullopt, ErrorKind::Overflow},
    {"LeadingBillion", Way::Leading, "1e9", 1000000000},
    {"LeadingPastLargest", Way::Leading, "3000000000", std::nullopt, ErrorKind::Overflow},
    {"LeadingManyDigits", Way::Leading, std::string(1 << 20, '1'), std::nullopt,
     ErrorKind::Overflow},
    {"ThreadCountDefault", Way::ThreadCountDouble, "20", 40},
    {"ThreadCountHalfUp", Way::ThreadCountDouble, "2.5", 5},
    {"ThreadCountQuarter", Way::ThreadCountDouble, "0.25", 0},
    {"ThreadCountThreeQuarters", Way::ThreadCountDouble, "0.75", 2},
    {"ThreadCountNegativeQuarter", Way::ThreadCountDouble, "-0.25", 0},
    {"ThreadCountNegative", Way::ThreadCountDouble, "-0.3", -1},
    {"ThreadCountFraction", Way::ThreadCountDouble, "20.3", 41},
    {"ThreadCountPastRange", Way::ThreadCountDouble, "1073741824", std::nullopt,
     ErrorKind::Overflow},
    {"ThreadCountWord", Way::ThreadCountDouble, "abc", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, ConversionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           // The row's name becomes the end of the test's name, so it must be
                           // unique among the rows.
                           return param.param.Name;
                         });

// The table asks only for the field's name in a message; here the full wording is given, with
// field, quoted text and kind in that order.
TEST(FailureMessage, NamesFieldTextAndKind) {
  EXPECT_RUN_ERROR(StrictInteger("abc", "Spine Divisions"), ErrorKind::TypeMismatch,
                   "Spine Divisions: \"abc\" is not a number (type mismatch)");
}

TEST(FailureMessage, QuotesUnsafeAndLongTextsHarmlessly) {
  // Quotes and backslashes get a backslash; control bytes and bytes outside ASCII become \x and
  // two capital hex digits. This goes byte by byte, so one accented letter in UTF-8 turns into two
  // escapes.
  EXPECT_EQ(Quoted("a\"b\\c\x1b[2J\xC3\xA9"), "\"a\\\"b\\\\c\\x1B[2J\\xC3\\xA9\"");
  const std::string shown = Quoted(std::string(1 << 20, '7'));
  // A megabyte of digits must not flood the message: the text is cut, and its full length, 1 << 20
  // = 1048576, is stated instead.
  EXPECT_LT(shown.size(), 80u);
  EXPECT_NE(shown.find("(1048576 characters)"), std::string::npos);
}

}  // namespace
}  // namespace wakegen
