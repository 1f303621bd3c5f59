#pragma once

#include <string_view>

namespace wakegen {

// The five parameter fields of the window that a run reads.
enum class Field { SpineDivs, SpineLength, ThrDiv, ThrLen, Speed };

// The name of a field in messages: its label, with the side added where two labels are alike.
constexpr std::string_view FieldLabel(Field field) {
  switch (field) {
    case Field::SpineDivs:
      return "Spine Divisions";
    case Field::SpineLength:
      return "Length Between Divisions (spine)";
    case Field::ThrDiv:
      return "Thread Divisions";
    case Field::ThrLen:
      return "Length Between Divisions (thread)";
    case Field::Speed:
      return "Speed (# frames/node)";
  }
  return "field";
}

// The initial text of each field, which a run uses when nobody typed anything else.
constexpr std::string_view DefaultText(Field field) {
  switch (field) {
    case Field::SpineDivs:
      return "15";
    case Field::SpineLength:
      return "20";
    case Field::ThrDiv:
      return "5";
    case Field::ThrLen:
      return "20";
    case Field::Speed:
      return "5";
  }
  return "";
}

// The name of the frame prompt's answer in messages.
inline constexpr std::string_view kFrameCountName = "the frame count";

}  // namespace wakegen
