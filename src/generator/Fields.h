#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace wakegen {

// The five parameter fields of the window that a run reads.
enum class Field { SpineDivs, SpineLength, ThrDiv, ThrLen, Speed };

// A control's place in the window's client area, in twips (1440 to the inch).
struct Twips {
  int Left;
  int Top;
  int Width;
  int Height;
};

// Everything the program knows about one field, so that the run, the window, the command line
// and the tests take it from one place.
struct FieldInfo {
  Field Id;
  std::string_view Label;         // its name in messages: the caption, with the side added where
                                  // two captions are alike
  std::string_view Default;       // the initial text, which a run uses when nobody typed another
  std::string_view Control;       // the text box's name
  std::string_view Option;        // the command-line option that gives its text
  std::string_view HelpName;      // how --help names it
  std::string_view HelpNote;      // a second line of --help, or nothing
  std::string_view Caption;       // the caption of its label in the window
  std::string_view LabelControl;  // the label's name
  std::string_view Tooltip;       // what the number does
  Twips LabelPlace;
  Twips BoxPlace;
};

// In the window's tab order, each field after its label; one row a field.
// clang-format off
inline constexpr FieldInfo kFields[] = {
    {Field::SpineDivs, "Spine Divisions", "15", "txtSpineDivs", "--spine-divisions", "Spine Divisions", "", "Spine Divisions", "lblSpineDivs", "The spine has this many bones plus one.", {1440, 360, 1215, 255}, {2760, 360, 1695, 285}},
    {Field::SpineLength, "Length Between Divisions (spine)", "20", "txtSpineLength", "--spine-length", "Length Between Divisions of the spine", "the wake gets twice this many threads, plus one", "Length Between Divisions", "lblSpineLength", "The length of every spine bone, and also the number of threads: twice this value, plus one.", {720, 720, 1935, 255}, {2760, 720, 1695, 285}},
    {Field::ThrDiv, "Thread Divisions", "5", "txtThrDiv", "--thread-divisions", "Thread Divisions", "", "Thread Divisions", "lblThrDiv", "Every thread has this many bones plus one.", {1320, 1200, 1335, 255}, {2760, 1200, 1695, 285}},
    {Field::ThrLen, "Length Between Divisions (thread)", "20", "txtThrLen", "--thread-length", "Length Between Divisions of the threads", "", "Length Between Divisions", "lblThrLen", "The length of every thread bone.", {720, 1560, 1935, 255}, {2760, 1560, 1695, 285}},
    {Field::Speed, "Speed (# frames/node)", "5", "txtSpeed", "--speed", "Speed (# frames/node)", "", "Speed (# frames/node)", "lblSpeed", "The frames between two steps of a wave; pair p starts in frame speed + p.", {840, 2040, 1815, 255}, {2760, 2040, 1695, 285}},
};
// clang-format on

inline constexpr std::size_t kFieldCount = std::size(kFields);

constexpr bool FieldsInEnumOrder() {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (static_cast<std::size_t>(kFields[i].Id) != i) {
      return false;
    }
  }
  return true;
}
static_assert(FieldsInEnumOrder(), "kFields is indexed by Field");

constexpr const FieldInfo& Info(Field field) { return kFields[static_cast<std::size_t>(field)]; }
constexpr std::string_view FieldLabel(Field field) { return Info(field).Label; }
constexpr std::string_view DefaultText(Field field) { return Info(field).Default; }

// The name of the frame prompt's answer in messages.
inline constexpr std::string_view kFrameCountName = "the frame count";

}  // namespace wakegen
