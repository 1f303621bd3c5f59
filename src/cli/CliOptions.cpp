#include "cli/CliOptions.h"

#include <charconv>
#include <string_view>

#include "document/RunError.h"

namespace wakegen {

namespace {

constexpr struct {
  std::string_view Name;
  Field FieldName;
} kFieldOptions[] = {
    {"--spine-divisions", Field::SpineDivs},
    {"--spine-length", Field::SpineLength},
    {"--thread-divisions", Field::ThrDiv},
    {"--thread-length", Field::ThrLen},
    {"--speed", Field::Speed},
};

// Where an option's value goes; null when the option takes none or is unknown.
std::string* ValueSlot(CliOptions& options, std::string_view name, std::string& firstBone) {
  for (const auto& option : kFieldOptions) {
    if (name == option.Name) {
      return &options.FieldTexts[static_cast<std::size_t>(option.FieldName)];
    }
  }
  if (name == "--frames") {
    return &options.Frames.emplace();
  }
  if (name == "--output") {
    return &options.Output.emplace();
  }
  if (name == "--first-bone") {
    return &firstBone;
  }
  return nullptr;
}

// The options that take no value, and what each of them sets.
constexpr struct {
  std::string_view Name;
  bool CliOptions::*Flag;
} kSwitches[] = {
    {"--help", &CliOptions::Help},       {"-h", &CliOptions::Help},
    {"--version", &CliOptions::Version}, {"--summary", &CliOptions::Summary},
    {"--json", &CliOptions::Json},       {"--strict", &CliOptions::Strict},
};

bool* Switch(CliOptions& options, std::string_view name) {
  for (const auto& option : kSwitches) {
    if (name == option.Name) {
      return &(options.*option.Flag);
    }
  }
  return nullptr;
}

bool ParseFirstBone(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc{} && result.ptr == end && value >= 0;
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  for (const auto& option : kFieldOptions) {
    options.FieldTexts[static_cast<std::size_t>(option.FieldName)] = DefaultText(option.FieldName);
  }
  std::optional<std::string> firstBone;
  for (std::size_t i = 0; i < args.size() && options.Error.empty(); ++i) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    if (bool* flag = Switch(options, name)) {
      *flag = true;
      if (equals != std::string::npos) {
        options.Error = "option " + Quoted(name) + " takes no value";
      }
      continue;
    }
    std::string firstBoneText;
    std::string* slot = name.starts_with("--") ? ValueSlot(options, name, firstBoneText) : nullptr;
    if (slot == nullptr) {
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
    if (slot == &firstBoneText) {
      firstBone = firstBoneText;
    }
  }
  if (options.Error.empty() && firstBone.has_value() &&
      !ParseFirstBone(*firstBone, options.FirstBone)) {
    options.Error =
        "--first-bone takes a whole number from 0 to 2147483647, not " + Quoted(*firstBone);
  }
  if (!options.Error.empty() || options.Help || options.Version) {
    return options;
  }
  if (options.Json && !options.Summary) {
    options.Error = "--json goes with --summary";
  } else if (!options.Summary && !options.Frames.has_value()) {
    options.Error = "--frames is required";
  } else if (!options.Summary && !options.Output.has_value()) {
    options.Error = "--output is required";
  }
  return options;
}

std::string UsageText() {
  return "usage: wakegen-cli --frames TEXT --output PATH [--spine-divisions TEXT]\n"
         "                   [--spine-length TEXT] [--thread-divisions TEXT]\n"
         "                   [--thread-length TEXT] [--speed TEXT] [--first-bone N] [--strict]\n"
         "       wakegen-cli --summary [--json] [--frames TEXT] [field options]\n"
         "                   [--first-bone N] [--strict]\n"
         "\n"
         "Writes an Anim8or project with the figure \"WakeMesh \" and the sequence \"WaveIHope\".\n"
         "Each TEXT is read exactly as the window reads what is typed into it.\n"
         "\n"
         "  --frames TEXT            number of frames (the answer to \"How Many Frames?\")\n"
         "  --output PATH            file to create or replace; - writes to standard output\n"
         "  --spine-divisions TEXT   Spine Divisions (default 15)\n"
         "  --spine-length TEXT      Length Between Divisions of the spine (default 20);\n"
         "                           the wake gets twice this many threads, plus one\n"
         "  --thread-divisions TEXT  Thread Divisions (default 5)\n"
         "  --thread-length TEXT     Length Between Divisions of the threads (default 20)\n"
         "  --speed TEXT             Speed (# frames/node) (default 5)\n"
         "  --first-bone N           number of the first bone (default 0), to continue the\n"
         "                           numbering of an earlier file\n"
         "  --strict                 Thread Divisions, the threads' length and Speed fail\n"
         "                           on a text that is not wholly a number, as the other\n"
         "                           fields do, instead of taking the number it begins with\n"
         "  --summary                print what the run would make (threads, pairs, placed\n"
         "                           chains, bones, the frame of the last key); write nothing;\n"
         "                           with --frames also the keys that frame count cuts off\n"
         "                           and the exact size of the document\n"
         "  --json                   print the summary as one JSON object\n"
         "  --help                   show this text\n"
         "  --version                show the version\n"
         "\n"
         "Exit status: 0 written, 1 the run failed (nothing written), 2 usage error.\n";
}

}  // namespace wakegen
