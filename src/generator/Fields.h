#pragma once

#include <string_view>

namespace wakegen {

// The five parameter fields of the window that a run reads.
enum class Field { SpineDivs, SpineLength, ThrDiv, ThrLen, Speed };

// How a field is named in messages (its label, with the side added where two labels are alike),
// its initial text, which a run uses when nobody typed anything else, and its text box's name.
struct FieldInfo {
  std::string_view Label;
  std::string_view Default;
  std::string_view Control;
};
// clang-format off
inline constexpr FieldInfo kFields[] = {
    {"Spine Divisions", "15", "txtSpineDivs"},
    {"Length Between Divisions (spine)", "20", "txtSpineLength"},
    {"Thread Divisions", "5", "txtThrDiv"},
    {"Length Between Divisions (thread)", "20", "txtThrLen"},
    {"Speed (# frames/node)", "5", "txtSpeed"},
};
// clang-format on

constexpr std::string_view FieldLabel(Field field) {
  return kFields[static_cast<int>(field)].Label;
}
constexpr std::string_view DefaultText(Field field) {
  return kFields[static_cast<int>(field)].Default;
}

// The name of the frame prompt's answer in messages.
inline constexpr std::string_view kFrameCountName = "the frame count";

}  // namespace wakegen
