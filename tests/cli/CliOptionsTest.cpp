/*
 * Checks how a list of command-line arguments becomes a CliOptions, and what the help text says
 * about the same options. The tests hand ParseCommandLine the arguments without a program name; a
 * refusal shows as text in Error, and an accepted command line leaves Error empty. The refusals
 * are rows of a table run through one parameterised test, with Complete supplying the required
 * options where a row is about something else. The help tests cut single lines out of UsageText
 * and parse the field options named there, so the help and the parser are held to each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"

namespace wakegen {
namespace {

// The argument after an option is its value even when it starts with a dash, so "--frames -3" is a
// negative count and not an unknown option. Blanks at the front of " 7 x" and inside "out put.an8"
// must survive, because judging the text is left to the run.
TEST(CommandLine, TakesValuesAsTheyStandInBothForms) {
  const CliOptions options =
      ParseCommandLine({"--frames", "-3", "--output=out put.an8", "--spine-length=2.5", "--speed",
                        " 7 x", "--first-bone", "262"});
  EXPECT_EQ(options.Error, "");
  EXPECT_EQ(*options.Frames, "-3");
  EXPECT_EQ(*options.Output, "out put.an8");
  EXPECT_EQ(options.Text(Field::SpineLength), "2.5");
  EXPECT_EQ(options.Text(Field::Speed), " 7 x");
  // Fields that the command line leaves out hold their default texts, here 15 and 20.
  EXPECT_EQ(options.Text(Field::SpineDivs), "15");
  EXPECT_EQ(options.Text(Field::ThrLen), "20");
  EXPECT_EQ(options.FirstBone, 262);
  EXPECT_FALSE(options.Strict);
  EXPECT_EQ(*ParseCommandLine({"--frames=-3", "--output", "x"}).Frames, "-3");
  // An equals sign with nothing after it gives an empty text, which differs from a missing option.
  // The comparison is with the optional itself, so it would fail if Frames were unset.
  EXPECT_EQ(ParseCommandLine({"--frames=", "--output", "x"}).Frames, "");
}

// A lone dash is accepted as the value of --output in both forms, while StrayDash below shows it
// refused where no option is waiting for a value. The switches come first and last here to show
// that their position does not matter.
TEST(CommandLine, TakesADashAsAPathAndTheSwitchesAnywhere) {
  const CliOptions options =
      ParseCommandLine({"--strict", "--frames", "3", "--output", "-", "--loop"});
  EXPECT_EQ(options.Error, "");
  EXPECT_EQ(options.Output, kStandardOutputPath);
  EXPECT_TRUE(options.Strict);
  EXPECT_TRUE(options.Loop);
  EXPECT_FALSE(ParseCommandLine({"--frames", "3", "--output", "-"}).Loop);
  EXPECT_EQ(ParseCommandLine({"--output=-", "--frames", "3", "--strict"}).Error, "");
}

// One refused command line. Name becomes part of the test's name, so it must be unique in the
// table and hold only letters, digits and underscores. Error is the complete expected message.
struct Rejected {
  const char* Name;
  std::vector<std::string> Args;
  const char* Error;
};

class CommandLineRejects : public testing::TestWithParam<Rejected> {};

// One line that names the problem; the user's text quoted as run messages quote it.
TEST_P(CommandLineRejects, WithOneLine) {
  // The whole text is compared, so a change of wording in the parser has to be matched in the
  // table.
  EXPECT_EQ(ParseCommandLine(GetParam().Args).Error, GetParam().Error);
}

// Long enough that a message must shorten it. With two dashes in front it is 5002 characters, the
// count LongTextCut expects; as the value of --first-bone it is 5000.
const std::string kLong(5000, 'x');

// A command line that would run, with `more` after it.
std::vector<std::string> Complete(std::vector<std::string> more) {
  // Both required options are present, so an error can come only from what `more` adds and not
  // from a missing --frames or --output.
  std::vector<std::string> args = {"--frames", "3", "--output", "x"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// "--" ends the options, as GNU tools have it; a value may still be "--".
TEST(CommandLine, TakesTheEndOfTheOptions) {
  // Nothing follows the end mark, so there is no stray argument to refuse; ArgumentAfterTheEnd
  // below puts --speed there and has it treated as a plain argument.
  EXPECT_EQ(ParseCommandLine(Complete({"--"})).Error, "");
  EXPECT_EQ(ParseCommandLine({"--frames", "3", "--output", "--"}).Output, "--");
}

// Some rows give a bad option without --frames or --output and still expect the message about that
// option: it takes precedence over the missing ones. The number rows sit on the edges of the
// allowed ranges. First bones start at 0, so -1 fails; frame rates start at 1, so 0 fails;
// 2147483648 is one more than a signed 32-bit integer can hold. FirstBoneLongText adds --summary,
// which lifts the need for the required options.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRejects,
    testing::Values(
        Rejected{"NoFrames", {"--output", "x"}, "--frames is required"},
        Rejected{"NoOutput", {"--frames", "3"}, "--output is required"},
        Rejected{"UnknownOption", Complete({"--colour", "red"}), "unknown option \"--colour\""},
        Rejected{"UnknownOptionWithValue",
                 {"--colour=red", "--frames", "3", "--output", "x"},
                 "unknown option \"--colour=red\""},
        Rejected{
            "MissingValue", {"--frames", "3", "--output"}, "option \"--output\" needs a value"},
        Rejected{"StrayArgument", Complete({"stray"}), "unexpected argument \"stray\""},
        Rejected{"StrayDash", Complete({"-"}), "unexpected argument \"-\""},
        Rejected{"ArgumentAfterTheEnd", Complete({"--", "--speed"}),
                 "unexpected argument \"--speed\""},
        Rejected{"SwitchWithValue", {"--summary=yes"}, "option \"--summary\" takes no value"},
        Rejected{"JsonWithoutSummary",
                 {"--json", "--frames", "3", "--output", "x"},
                 "--json goes with --summary"},
        Rejected{"ControlBytesEscaped", {"--bogus\x1b[31m"}, "unknown option \"--bogus\\x1B[31m\""},
        Rejected{
            "LongTextCut",
            {"--" + kLong},
            "unknown option \"--xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (5002 characters)"},
        Rejected{"NegativeFirstBone", Complete({"--first-bone", "-1"}),
                 "--first-bone takes a whole number from 0 to 2147483647, not \"-1\""},
        Rejected{"FirstBoneTooLarge", Complete({"--first-bone", "2147483648"}),
                 "--first-bone takes a whole number from 0 to 2147483647, not \"2147483648\""},
        Rejected{"FirstBoneNotAWholeNumber", Complete({"--first-bone", "12abc"}),
                 "--first-bone takes a whole number from 0 to 2147483647, not \"12abc\""},
        Rejected{"UnknownFormat", Complete({"--format", "obj"}),
                 "--format takes an8, glb or gltf, not \"obj\""},
        Rejected{"EmptyFormat", Complete({"--format="}),
                 "--format takes an8, glb or gltf, not \"\""},
        Rejected{"NoFrameRate", Complete({"--fps", "0"}),
                 "--fps takes a whole number from 1 to 2147483647, not \"0\""},
        Rejected{"NegativeFrameRate", Complete({"--fps", "-24"}),
                 "--fps takes a whole number from 1 to 2147483647, not \"-24\""},
        Rejected{"FractionalFrameRate", Complete({"--fps", "29.97"}),
                 "--fps takes a whole number from 1 to 2147483647, not \"29.97\""},
        Rejected{"FrameRateTooLarge", Complete({"--fps", "3000000000"}),
                 "--fps takes a whole number from 1 to 2147483647, not \"3000000000\""},
        Rejected{"FrameRateWithoutValue", Complete({"--fps"}), "option \"--fps\" needs a value"},
        Rejected{"FirstBoneLongText",
                 {"--summary", "--first-bone", kLong},
                 "--first-bone takes a whole number from 0 to 2147483647, not "
                 "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (5000 characters)"}),
    [](const testing::TestParamInfo<Rejected>& param) { return std::string(param.param.Name); });

// --summary lifts the requirement for both --frames and --output. A frame count may still be given
// with it and is then kept.
TEST(CommandLine, HelpVersionAndSummaryNeedNoPathOrFrames) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
  EXPECT_TRUE(ParseCommandLine({"-h"}).Help);
  const CliOptions summary = ParseCommandLine({"--summary", "--speed", "2"});
  EXPECT_TRUE(summary.Summary);
  EXPECT_EQ(summary.Error, "");
  // Frames must stay unset rather than take some default, so that a summary without a frame count
  // can be told from one with it.
  EXPECT_FALSE(summary.Frames.has_value());
  const CliOptions json = ParseCommandLine({"--json", "--frames", "30", "--summary"});
  EXPECT_EQ(json.Error, "");
  EXPECT_TRUE(json.Json);
  EXPECT_EQ(json.Frames, "30");
  EXPECT_EQ(ParseCommandLine({"--version"}).Error, "");
  // Help wins over what else is missing, as it does for most tools.
  EXPECT_EQ(ParseCommandLine({"--json", "--help"}).Error, "");
}

// The parser does not work out a format from the path: "x.glb" alone leaves Format unset. An
// explicit --format is kept even where the path's ending says otherwise, as with gltf and "x.an8".
// The frame rate is 24 unless --fps changes it.
TEST(CommandLine, FormatAndFrameRate) {
  const CliOptions plain = ParseCommandLine({"--frames", "3", "--output", "x.glb"});
  EXPECT_EQ(plain.Format, std::nullopt);
  EXPECT_EQ(plain.FramesPerSecond, 24);
  const CliOptions chosen =
      ParseCommandLine({"--frames", "3", "--output", "x.an8", "--format=gltf", "--fps", "30"});
  EXPECT_EQ(chosen.Error, "");
  EXPECT_EQ(chosen.Format, DocumentFormat::Gltf);
  EXPECT_EQ(chosen.FramesPerSecond, 30);
  EXPECT_EQ(ParseCommandLine({"--frames", "3", "--output", "x", "--format", "an8"}).Format,
            DocumentFormat::An8);
  EXPECT_NE(UsageText().find("--format an8|glb|gltf"), std::string::npos);
  EXPECT_NE(UsageText().find("--fps N"), std::string::npos);
}

// The line of the help that describes `option`; empty when there is none.
std::string HelpLine(const std::string& usage, std::string_view option) {
  // The line break and two blanks tie the match to the start of a help line, so a mention of the
  // option inside another description is not found. The blank at the end keeps an option from
  // matching a longer one that begins with the same letters.
  const std::string start = "\n  " + std::string(option) + " ";
  const std::size_t at = usage.find(start);
  if (at == std::string::npos) {
    return "";
  }
  // `at` is the line break before the wanted line, so the text starts one further on. With `at` 10
  // and the next break at 50, the length is 39 and covers positions 11 to 49. On a last line
  // without a break, find gives npos and substr stops at the end of the text.
  return usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
}

TEST(CommandLine, HelpNamesEveryFieldWithItsDefault) {
  const std::string usage = UsageText();
  // The loop runs over the field table, so a field added there is checked without a change here:
  // its help line must show the option, its name and its default.
  for (const FieldInfo& field : kFields) {
    SCOPED_TRACE(field.Option);
    const std::string line = HelpLine(usage, field.Option);
    EXPECT_TRUE(line.starts_with("  " + std::string(field.Option) + " TEXT ")) << line;
    EXPECT_NE(line.find(field.HelpName), std::string::npos) << line;
    EXPECT_NE(line.find("(default " + std::string(field.Default) + ")"), std::string::npos) << line;
    // And the option the help names is the one that sets the field.
    const CliOptions options =
        ParseCommandLine({std::string(field.Option), "7 x", "--frames", "1", "--output", "o"});
    EXPECT_EQ(options.Error, "");
    // "7 x" is not a plain number, so this also shows that the parser stores field texts without
    // checking them.
    EXPECT_EQ(options.Text(field.Id), "7 x");
  }
}

TEST(CommandLine, HelpNamesEveryOtherOption) {
  const std::string usage = UsageText();
  // These options are not in the field table, so a new one has to be added to this list by hand.
  // The placeholders TEXT, PATH and N are part of the match, which checks the form of the option
  // as well as its presence.
  for (const char* option : {"--frames TEXT", "--output PATH", "--first-bone N", "--loop",
                             "--strict", "--summary", "--json", "--help", "--version"}) {
    EXPECT_NE(HelpLine(usage, option), "") << option;
  }
  EXPECT_NE(HelpLine(usage, "--first-bone").find("(default 0)"), std::string::npos);
  // One line for each form of the command, as help2man reads a synopsis.
  EXPECT_TRUE(
      usage.starts_with("Usage: wakegen-cli --frames TEXT --output PATH [OPTION]...\n"
                        "  or:  wakegen-cli --summary "));
}

}  // namespace
}  // namespace wakegen
