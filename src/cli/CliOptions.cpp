/*
 * Turns the command line into a CliOptions and builds the help text. ParseCommandLine fills in the
 * field defaults, then reads the arguments from left to right, sending switches through Switch and
 * valued options through ValueSlot. Numbers and the format are held back as text in CheckedValues
 * and converted after the last argument. Problems are reported through options.Error, where an
 * empty string means none, and the first one found ends the parsing. The option tables feed the
 * help text, and the one of other options also defines the switches.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "output/BoneNumbers.h"
#include "output/RunError.h"

namespace wakegen {

namespace {

// The options whose values are checked once all arguments are read.
struct CheckedValues {
  // Each stays empty when its option is not given, in which case TakeCheckedValues leaves the
  // matching member of CliOptions alone.
  std::optional<std::string> FirstBone;
  std::optional<std::string> Format;
  std::optional<std::string> FramesPerSecond;
};

// Where an option's value goes; null when the option takes none or is unknown.
std::string* ValueSlot(CliOptions& options, std::string_view name, CheckedValues& checked) {
  // The options of the fields come from kFields, so their names are not repeated here.
  for (const FieldInfo& field : kFields) {
    if (name == field.Option) {
      return &options.FieldTexts[static_cast<std::size_t>(field.Id)];
    }
  }
  if (name == "--frames") {
    // emplace discards an earlier value and returns the new empty string, so when an option is
    // repeated the last value counts.
    return &options.Frames.emplace();
  }
  if (name == "--output") {
    return &options.Output.emplace();
  }
  if (name == "--first-bone") {
    return &checked.FirstBone.emplace();
  }
  if (name == "--format") {
    return &checked.Format.emplace();
  }
  if (name == "--fps") {
    return &checked.FramesPerSecond.emplace();
  }
  return nullptr;
}

// Reads a whole number of at least `least` written in plain decimal digits.
bool ParseWholeNumber(const std::string& text, std::int32_t least, std::int32_t& value) {
  const char* end = text.data() + text.size();
  // from_chars skips no spaces and takes no plus sign. "12x" fails because reading stops before
  // the x, "-1" is read but falls below `least`, and a number too large for 32 bits comes back as
  // an error code.
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc{} && result.ptr == end && value >= least;
}

// Checks and stores the values CheckedValues holds; the first bad one sets the error.
void TakeCheckedValues(const CheckedValues& checked, CliOptions& options) {
  // Each condition converts and stores as it tests. A good value makes the condition false and
  // lets the next one run; a bad one enters its branch and skips the rest.
  if (checked.FirstBone.has_value() &&
      !ParseWholeNumber(*checked.FirstBone, 0, options.FirstBone)) {
    options.Error = "--first-bone takes a whole number from 0 to " +
                    std::to_string(kLargestNumber) + ", not " + Quoted(*checked.FirstBone);
  } else if (checked.Format.has_value() &&
             !(options.Format = FormatNamed(*checked.Format)).has_value()) {
    options.Error = "--format takes an8, glb or gltf, not " + Quoted(*checked.Format);
  } else if (checked.FramesPerSecond.has_value() &&
             !ParseWholeNumber(*checked.FramesPerSecond, 1, options.FramesPerSecond)) {
    options.Error = "--fps takes a whole number from 1 to " + std::to_string(kLargestNumber) +
                    ", not " + Quoted(*checked.FramesPerSecond);
  }
}

// Where the descriptions of the options begin.
constexpr std::size_t kDescriptionColumn = 27;

// One option: as --help shows it, its value's name (empty for a switch) and what it does, in
// lines that AppendOption indents to the description column; for a switch, what it sets.
struct OptionInfo {
  std::string_view Name;
  std::string_view Value;
  std::string_view Description;
  // Points to the bool member a switch sets. Null marks an option that takes a value, which Switch
  // passes over and ValueSlot has to know by name.
  bool CliOptions::*Flag = nullptr;
};

// The answers to the run's two prompts, listed before the fields.
constexpr OptionInfo kPromptOptions[] = {
    {"--frames", "TEXT", "number of frames (the answer to \"How Many Frames?\")"},
    {"--output", "PATH",
     "file to create or replace; a name ending in .glb or\n.gltf gets a glTF 2.0 document, any "
     "other an Anim8or\none; - writes to standard output"},
};

// The options after the fields.
constexpr OptionInfo kOtherOptions[] = {
    {"--first-bone", "N",
     "number of the first bone (default 0), to continue\nthe numbering of an earlier file"},
    {"--format", "an8|glb|gltf",
     "write this format whatever the output's name: an\nAnim8or project, binary glTF, or glTF "
     "with its data\nembedded"},
    {"--fps", "N",
     "frames per second of a glTF document's animation\n(default 24, Anim8or's rate)"},
    {"--loop", "",
     "loop the wake: the frame count is the period, every\nthread pair starts a new wave each "
     "period, and the\nlast frame's pose is the first one's, so a looping\nplayer shows no "
     "seam; the period must hold one\nwave's run down a thread",
     &CliOptions::Loop},
    {"--mesh", "",
     "also write the wake surface as the mesh \"object01\",\nahead of the figure, which is then "
     "bound to exactly\nthe figure's thread bones",
     &CliOptions::Mesh},
    {"--upright", "",
     "a glTF document keeps the rig's own frame (spine\nalong +Y, ripples along Z) instead of "
     "lying on\nthe ground plane of a Y-up scene (spine along -Z,\nripples along +Y)",
     &CliOptions::Upright},
    {"--strict", "",
     "Thread Divisions, the threads' length and Speed\nfail on a text that is not wholly a "
     "number, like\nthe other fields, instead of taking the number the\ntext begins with",
     &CliOptions::Strict},
    {"--summary", "",
     "print what the run would make (threads, pairs,\nplaced chains, bones, the frame of the "
     "last key;\nfor a glTF its joints, skins and clip) and write\nnothing; with --frames also "
     "the keys that frame\ncount cuts off and the exact document size",
     &CliOptions::Summary},
    {"--json", "", "print the summary as one JSON object", &CliOptions::Json},
    {"--help", "", "show this text (also -h)", &CliOptions::Help},
    {"--version", "", "show the version", &CliOptions::Version},
};

// The flag a switch sets; null when `name` is no switch.
bool* Switch(CliOptions& options, std::string_view name) {
  // -h is the one short form, and it is mapped to --help before the search so that the table needs
  // no second entry.
  const std::string_view option = name == "-h" ? "--help" : name;
  for (const OptionInfo& other : kOtherOptions) {
    if (other.Flag != nullptr && option == other.Name) {
      return &(options.*other.Flag);
    }
  }
  return nullptr;
}

// Adds "  --name VALUE   description", each further line of the description indented alike.
void AppendOption(std::string& text, const OptionInfo& option) {
  std::string line = "  ";
  line += option.Name;
  if (!option.Value.empty()) {
    line += ' ';
    line += option.Value;
  }
  // Pads to the description column: "  --fps N" has 9 characters and is filled up to 27. A line of
  // 27 or more would still get one space before its description.
  line.resize(std::max(kDescriptionColumn, line.size() + 1), ' ');
  text += line;
  for (const char c : option.Description) {
    text += c;
    // The indent follows every line feed, so a description should not end in one; the final line
    // feed is added after the loop.
    if (c == '\n') {
      text.append(kDescriptionColumn, ' ');
    }
  }
  text += '\n';
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  // Defaults go in before any argument is read, so an option given on the command line simply
  // overwrites its field.
  for (const FieldInfo& field : kFields) {
    options.FieldTexts[static_cast<std::size_t>(field.Id)] = field.Default;
  }
  CheckedValues checked;
  // The test on Error stops the loop at the first bad argument, so a later one cannot replace its
  // message.
  for (std::size_t i = 0; i < args.size() && options.Error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {  // the end of the options, as GNU tools have it; no other arguments follow
      if (i + 1 < args.size()) {
        options.Error = "unexpected argument " + Quoted(args[i + 1]);
      }
      break;
    }
    // Only the first equals sign splits the argument: "--output=a=b" gives the name "--output" and
    // the value "a=b". With no equals sign, find returns npos and substr takes the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    // Switches are tried before valued options, since ValueSlot does not know them and would
    // return null.
    if (bool* flag = Switch(options, name)) {
      *flag = true;
      // Even an empty value is refused, so "--mesh=" is an error just like "--mesh=1".
      if (equals != std::string::npos) {
        options.Error = "option " + Quoted(name) + " takes no value";
      }
      continue;
    }
    // A value given as a separate argument is taken as it stands, even when it looks like an
    // option: "--frames --mesh" makes "--mesh" the frame text and sets no switch.
    std::string* slot = name.starts_with("--") ? ValueSlot(options, name, checked) : nullptr;
    if (slot == nullptr) {
      // A lone "-" counts as an unexpected argument here, although it is accepted as the value of
      // --output.
      options.Error =
          (arg.starts_with("-") && arg != "-" ? "unknown option " : "unexpected argument ") +
          Quoted(arg);
    } else if (equals != std::string::npos) {
      *slot = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      *slot = args[++i];
    } else {
      options.Error = "option " + Quoted(arg) + " needs a value";
    }
  }
  // Skipped after an error, so that the message already set is kept.
  if (options.Error.empty()) {
    TakeCheckedValues(checked, options);
  }
  // Returning here lets --help or --version stand alone, without a complaint about missing
  // --frames or --output. A bad argument met earlier still leaves its error set.
  if (!options.Error.empty() || options.Help || options.Version) {
    return options;
  }
  // With --summary neither --frames nor --output is required; without it both are, and a missing
  // --frames is reported first.
  if (options.Json && !options.Summary) {
    options.Error = "--json goes with --summary";
  } else if (!options.Summary && !options.Frames.has_value()) {
    options.Error = "--frames is required";
  } else if (!options.Summary && !options.Output.has_value()) {
    options.Error = "--output is required";
  }
  return options;
}

// Lists the prompt options, then the fields, then the rest, all laid out by AppendOption so that
// their descriptions line up.
std::string UsageText() {
  std::string text =
      "Usage: wakegen-cli --frames TEXT --output PATH [OPTION]...\n"
      "  or:  wakegen-cli --summary [--json] [--frames TEXT] [OPTION]...\n"
      "\n"
      "Writes an Anim8or project with the figure \"WakeMesh \" and the sequence\n"
      "\"WaveIHope\", or the same wake as a glTF 2.0 document (bones, the skinned mesh\n"
      "object01 and the animation WaveIHope) for Blender, Godot, Unity or three.js.\n"
      "Each TEXT is read as the window reads what is typed into it.\n"
      "\n";
  for (const OptionInfo& option : kPromptOptions) {
    AppendOption(text, option);
  }
  for (const FieldInfo& field : kFields) {
    std::string description = std::string(field.HelpName) + " (default ";
    description += field.Default;
    description += ')';
    // A note starts on a line of its own; the line feed makes AppendOption indent it like the rest
    // of the description.
    if (!field.HelpNote.empty()) {
      description += ";\n";
      description += field.HelpNote;
    }
    // The OptionInfo only views the local description string, which works because AppendOption
    // copies the characters into text before the string is destroyed.
    AppendOption(text, {field.Option, "TEXT", description});
  }
  for (const OptionInfo& option : kOtherOptions) {
    AppendOption(text, option);
  }
  text += "\nExit status: 0 written, 1 the run failed (nothing written), 2 usage error.\n";
  return text;
}

}  // namespace wakegen
