/*
 * Pins down how ParseCommandLine turns arguments into CliOptions and how UsageText describes them.
 * The parsing tests compare stored values, defaults and exact error texts. The help tests cut
 * single lines out of the usage text with HelpLine, and for the fields they feed the option named
 * there back into the parser, so that help and parser cannot drift apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"

namespace wakegen {
namespace {

TEST(CommandLine, TakesValuesAsTheyStandInBothForms) {
  // Both "--name value" and "--name=value" are used, with values that are easy to spoil: "-3"
  // starts with a dash yet is no option, and the spaces in " 7 x" must survive.
  const CliOptions options =
      ParseCommandLine({"--frames", "-3", "--output=out put.an8", "--spine-length=2.5", "--speed",
                        " 7 x", "--first-bone", "262"});
  EXPECT_EQ(options.Error, "");
  EXPECT_EQ(*options.Frames, "-3");
  EXPECT_EQ(*options.Output, "out put.an8");
  EXPECT_EQ(options.Text(Field::SpineLength), "2.5");
  EXPECT_EQ(options.Text(Field::Speed), " 7 x");
  // Fields that were not given keep their default text.
  EXPECT_EQ(options.Text(Field::SpineDivs), "15");
  EXPECT_EQ(options.Text(Field::ThrLen), "20");
  EXPECT_EQ(options.FirstBone, 262);
  EXPECT_EQ(*ParseCommandLine({"--frames=-3", "--output", "x"}).Frames, "-3");
  // An empty value after "=" counts as given: Frames holds an empty string, which does not compare
  // equal to an unset optional.
  EXPECT_EQ(ParseCommandLine({"--frames=", "--output", "x"}).Frames, "");
}

TEST(CommandLine, RejectsWhatItCannotUse) {
  // Each row pairs arguments with the complete message, so a change of wording fails here too. The
  // number rows probe both ends of the range: 2147483648 is one past the largest allowed value,
  // and 0 is refused for --fps although --first-bone may start there. "--format=" has an empty
  // value and gets the format message, while a trailing "--fps" has none and gets "needs a value".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--output", "x"}, "--frames is required"},
      {{"--frames", "3"}, "--output is required"},
      {{"--frames", "3", "--output", "x", "--colour", "red"}, "unknown option '--colour'"},
      {{"--frames", "3", "--output"}, "option '--output' needs a value"},
      {{"--frames", "3", "--output", "x", "stray"}, "unknown option 'stray'"},
      {{"--frames", "3", "--output", "x", "--first-bone", "-1"},
       "--first-bone takes a whole number from 0 to 2147483647, not '-1'"},
      {{"--frames", "3", "--output", "x", "--first-bone", "2147483648"},
       "--first-bone takes a whole number from 0 to 2147483647, not '2147483648'"},
      {{"--frames", "3", "--output", "x", "--first-bone", "12abc"},
       "--first-bone takes a whole number from 0 to 2147483647, not '12abc'"},
      {{"--frames", "3", "--output", "x", "--format", "obj"},
       "--format takes an8, glb or gltf, not 'obj'"},
      {{"--frames", "3", "--output", "x", "--format="}, "--format takes an8, glb or gltf, not ''"},
      {{"--frames", "3", "--output", "x", "--fps", "0"},
       "--fps takes a whole number from 1 to 2147483647, not '0'"},
      {{"--frames", "3", "--output", "x", "--fps", "-24"},
       "--fps takes a whole number from 1 to 2147483647, not '-24'"},
      {{"--frames", "3", "--output", "x", "--fps", "29.97"},
       "--fps takes a whole number from 1 to 2147483647, not '29.97'"},
      {{"--frames", "3", "--output", "x", "--fps", "3000000000"},
       "--fps takes a whole number from 1 to 2147483647, not '3000000000'"},
      {{"--frames", "3", "--output", "x", "--fps"}, "option '--fps' needs a value"},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(ParseCommandLine(args).Error, error);
  }
}

TEST(CommandLine, FormatAndFrameRate) {
  // The parser leaves Format unset even though the path ends in .glb; it does not read the format
  // from the extension.
  const CliOptions plain = ParseCommandLine({"--frames", "3", "--output", "x.glb"});
  EXPECT_EQ(plain.Format, std::nullopt);
  EXPECT_EQ(plain.FramesPerSecond, 24);
  // A format that disagrees with the extension is no error: gltf stands beside x.an8.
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
  // The line break and two spaces tie the match to the start of an option's line, and the space
  // after the name keeps a longer option with the same beginning from matching.
  const std::string start = "\n  " + std::string(option) + " ";
  const std::size_t at = usage.find(start);
  if (at == std::string::npos) {
    return "";
  }
  // Skips the line break that was matched and stops before the next: with at = 10 and the next
  // break at 50, it takes 39 characters from 11. On a last line without a break the length is
  // huge, and substr cuts it at the end of the text.
  return usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
}

TEST(CommandLine, HelpNamesEveryFieldWithItsDefault) {
  const std::string usage = UsageText();
  // The synopsis is everything before the first blank line.
  const std::string synopsis = usage.substr(0, usage.find("\n\n"));
  // Runs over kFields, so a field added to that table is checked without a change here.
  for (const FieldInfo& field : kFields) {
    SCOPED_TRACE(field.Option);
    const std::string line = HelpLine(usage, field.Option);
    EXPECT_TRUE(line.starts_with("  " + std::string(field.Option) + " TEXT ")) << line;
    EXPECT_NE(line.find(field.HelpName), std::string::npos) << line;
    EXPECT_NE(line.find("(default " + std::string(field.Default) + ")"), std::string::npos) << line;
    EXPECT_NE(synopsis.find("[" + std::string(field.Option) + " TEXT]"), std::string::npos);
    // And the option the help names is the one that sets the field.
    const CliOptions options =
        ParseCommandLine({std::string(field.Option), "7 x", "--frames", "1", "--output", "o"});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.Text(field.Id), "7 x");
  }
}

TEST(CommandLine, HelpNamesEveryOtherOption) {
  const std::string usage = UsageText();
  // The placeholder is part of the search, so "--frames TEXT" also checks what kind of value the
  // help announces.
  for (const char* option :
       {"--frames TEXT", "--output PATH", "--first-bone N", "--summary", "--help", "--version"}) {
    EXPECT_NE(HelpLine(usage, option), "") << option;
  }
  EXPECT_NE(HelpLine(usage, "--first-bone").find("(default 0)"), std::string::npos);
}

TEST(CommandLine, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
  // A summary needs neither --frames nor --output, and field options may still stand beside it.
  const CliOptions summary = ParseCommandLine({"--summary", "--speed", "2"});
  EXPECT_TRUE(summary.Summary);
  EXPECT_EQ(summary.Error, "");
  EXPECT_EQ(ParseCommandLine({"--version"}).Error, "");
  EXPECT_NE(UsageText().find("--first-bone N"), std::string::npos);
}

}  // namespace
}  // namespace wakegen
