/*
 * Turns a bone's compact facts into written form: a turn case into a quaternion, and a kind and
 * number into a name formatted in an array inside the object, without a heap string.
 */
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
  // The prefix takes 6 characters and a signed 32-bit number at most 11, so 24 are enough and
  // to_chars's error code is not read.
  char* end = std::to_chars(text_.data() + length, text_.data() + text_.size(), number).ptr;
  size_ = static_cast<std::size_t>(end - text_.data());
}

JointName::JointName(BoneKind kind, std::int32_t number) {
  const char* prefix = kind == BoneKind::Spine ? "spine_" : "bone_";
  const std::size_t length = std::strlen(prefix);
  std::memcpy(text_.data(), prefix, length);
  std::array<char, 12> digits{};
  const char* digitsEnd = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  size_ = length;
  for (const char* digit = digits.data(); digit != digitsEnd; ++digit) {
    text_[size_++] = *digit;
    // The last digit gets no underscore: 100 becomes "10_0". The longest name takes 25 of the 32
    // characters.
    if (*digit == '0' && digit + 1 != digitsEnd) {
      text_[size_++] = '_';
    }
  }
}

}  // namespace wakegen
