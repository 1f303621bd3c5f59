#include "scene/SceneBone.h"

#include <charconv>
#include <cstring>
#include <numbers>

namespace wakegen {

Quat RestRotation(Turn turn) {
  // (0 0 ∓0.70711 -0.70711) normalised: both parts are 1/√2 exactly.
  constexpr double h = std::numbers::sqrt2 / 2;
  switch (turn) {
    case Turn::TowardMinusX:
      return {0, 0, -h, -h};
    case Turn::TowardPlusX:
      return {0, 0, h, -h};
    case Turn::None:
      break;
  }
  return {};
}

BoneName::BoneName(BoneKind kind, std::int32_t number) {
  const char* prefix = kind == BoneKind::Spine ? "spine " : " bone ";
  const std::size_t length = std::strlen(prefix);
  std::memcpy(text_.data(), prefix, length);
  char* end = std::to_chars(text_.data() + length, text_.data() + text_.size(), number).ptr;
  size_ = static_cast<std::size_t>(end - text_.data());
}

}  // namespace wakegen
