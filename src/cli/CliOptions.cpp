#include "cli/CliOptions.h"

#include <charconv>
#include <string>
#include <string_view>

#include "document/BoneNumbers.h"

namespace wakegen {

namespace {

// The options whose values are checked once all arguments are read.
struct CheckedValues {
  std::optional<std::string> FirstBone;
  std::optional<std::string> Format;
  std::optional<std::string> FramesPerSecond;
};

// Where an option's value goes; null when the option takes none or is unknown.
std::string* ValueSlot(CliOptions& options, std::string_view name, CheckedValues& checked) {
  for (const FieldInfo& field : kFields) {
    if (name == field.Option) {
      return &options.FieldTexts[static_cast<std::size_t>(field.Id)];
    }
  }
  if (name == "--frames") {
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
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc{} && result.ptr == end && value >= least;
}

// Checks and stores the values CheckedValues holds; the first bad one sets the error.
void TakeCheckedValues(const CheckedValues& checked, CliOptions& options) {
  if (checked.FirstBone.has_value() &&
      !ParseWholeNumber(*checked.FirstBone, 0, options.FirstBone)) {
    options.Error = "--first-bone takes a whole number from 0 to " +
                    std::to_string(kLargestNumber) + ", not '" + *checked.FirstBone + "'";
  } else if (checked.Format.has_value() &&
             !(options.Format = FormatNamed(*checked.Format)).has_value()) {
    options.Error = "--format takes an8, glb or gltf, not '" + *checked.Format + "'";
  } else if (checked.FramesPerSecond.has_value() &&
             !ParseWholeNumber(*checked.FramesPerSecond, 1, options.FramesPerSecond)) {
    options.Error = "--fps takes a whole number from 1 to " + std::to_string(kLargestNumber) +
                    ", not '" + *checked.FramesPerSecond + "'";
  }
}

// Where the descriptions of the options begin, and how wide the usage lines may grow.
constexpr std::size_t kDescriptionColumn = 27;
constexpr std::size_t kUsageWidth = 80;
constexpr std::string_view kUsageIndent = "                   ";  // under "wakegen-cli"

// Adds one piece of the synopsis, going on to a new line when the current one is full.
void AppendWrapped(std::string& text, const std::string& piece) {
  const std::size_t lineStart = text.rfind('\n') + 1;  // npos + 1 is 0: the first line
  if (text.size() - lineStart + 1 + piece.size() > kUsageWidth) {
    text += '\n';
    text += kUsageIndent;
  } else {
    text += ' ';
  }
  text += piece;
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
  CliOptions options;
  for (const FieldInfo& field : kFields) {
    options.FieldTexts[static_cast<std::size_t>(field.Id)] = field.Default;
  }
  CheckedValues checked;
  for (std::size_t i = 0; i < args.size() && options.Error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      continue;
    }
    if (arg == "--version") {
      options.Version = true;
      continue;
    }
    if (arg == "--summary") {
      options.Summary = true;
      continue;
    }
    if (arg == "--mesh") {
      options.Mesh = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    std::string* slot = name.starts_with("--") ? ValueSlot(options, name, checked) : nullptr;
    if (slot == nullptr) {
      options.Error = "unknown option '" + arg + "'";
    } else if (equals != std::string::npos) {
      *slot = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      *slot = args[++i];
    } else {
      options.Error = "option '" + arg + "' needs a value";
    }
  }
  if (options.Error.empty()) {
    TakeCheckedValues(checked, options);
  }
  if (options.Error.empty() && !options.Help && !options.Version && !options.Summary) {
    if (!options.Frames.has_value()) {
      options.Error = "--frames is required";
    } else if (!options.Output.has_value()) {
      options.Error = "--output is required";
    }
  }
  return options;
}

std::string UsageText() {
  std::string text = "usage: wakegen-cli --frames TEXT --output PATH";
  for (const FieldInfo& field : kFields) {
    AppendWrapped(text, "[" + std::string(field.Option) + " TEXT]");
  }
  AppendWrapped(text, "[--first-bone N]");
  AppendWrapped(text, "[--format an8|glb|gltf]");
  AppendWrapped(text, "[--fps N]");
  AppendWrapped(text, "[--mesh]");
  text +=
      "\n"
      "       wakegen-cli --summary [field options] [--first-bone N]\n"
      "\n"
      "Writes an Anim8or project with the figure \"WakeMesh \" and the sequence \"WaveIHope\",\n"
      "or the same wake as a glTF 2.0 document (bones, the skinned mesh object01 and the\n"
      "animation WaveIHope) for Blender, Godot, Unity or three.js.\n"
      "Each TEXT is read exactly as the window reads what is typed into it.\n"
      "\n"
      "  --frames TEXT            number of frames (the answer to \"How Many Frames?\")\n"
      "  --output PATH            file to create or replace; a name ending in .glb or\n"
      "                           .gltf gets a glTF 2.0 document, any other an Anim8or one\n";
  for (const FieldInfo& field : kFields) {
    std::string line = "  " + std::string(field.Option) + " TEXT";
    line.resize(kDescriptionColumn, ' ');
    line += field.HelpName;
    line += " (default ";
    line += field.Default;
    line += ")";
    if (!field.HelpNote.empty()) {
      line += ";\n";
      line.append(kDescriptionColumn, ' ');
      line += field.HelpNote;
    }
    text += line + "\n";
  }
  text +=
      "  --first-bone N           number of the first bone (default 0), to continue the\n"
      "                           numbering of an earlier file\n"
      "  --format an8|glb|gltf    write this format whatever the output's name: an Anim8or\n"
      "                           project, binary glTF, or glTF with its data embedded\n"
      "  --fps N                  frames per second of a glTF document's animation\n"
      "                           (default 24, Anim8or's rate)\n"
      "  --mesh                   also write the wake surface as the mesh \"object01\",\n"
      "                           ahead of the figure, which is then bound to exactly\n"
      "                           the figure's thread bones\n"
      "  --summary                print what the run would make (threads, pairs, placed\n"
      "                           chains, bones, the frame of the last key); write nothing\n"
      "  --help                   show this text\n"
      "  --version                show the version\n"
      "\n"
      "Exit status: 0 written, 1 the run failed (nothing written), 2 usage error.\n";
  return text;
}

}  // namespace wakegen
