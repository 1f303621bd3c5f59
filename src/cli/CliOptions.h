#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/Fields.h"
#include "output/DocumentFormat.h"

namespace wakegen {

// What the command line asked for.
struct CliOptions {
  // By Field, the window's initial texts unless given.
  std::array<std::string, kFieldCount> FieldTexts;
  std::optional<std::string> Frames;     // the answer to "How Many Frames?"
  std::optional<std::string> Output;     // the answer to "Input a FilePath Please."
  std::int32_t FirstBone = 0;            // BoneCounter at the start
  std::optional<DocumentFormat> Format;  // nothing: the output's extension decides
  std::int32_t FramesPerSecond = kDefaultFramesPerSecond;  // of a glTF document's animation
  bool Summary = false;  // print what the run would make instead of writing it
  bool Mesh = false;     // write the wake surface as the mesh object01 too
  bool Json = false;     // the summary as one JSON object
  bool Strict = false;   // the thread fields must be wholly numbers, like the others
  bool Loop = false;     // the frame count is the period of an endless, seamless wake
  bool Upright = false;  // a glTF document keeps the rig's frame instead of lying flat
  bool Help = false;
  bool Version = false;
  std::string Error;  // why the command line is unusable; empty when it is fine

  const std::string& Text(Field field) const { return FieldTexts[static_cast<std::size_t>(field)]; }
};

// The --output path that means standard output.
inline constexpr std::string_view kStandardOutputPath = "-";

// Reads the arguments after the program name. Option values are taken as they stand, so
// "--frames -3" and "--frames=-3" both give "-3".
CliOptions ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();

}  // namespace wakegen
