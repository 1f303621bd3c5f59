#pragma once

#include <array>
#include <cstdint>

namespace wakegen {

// Angles are kept in steps of 1/kAngleSteps degree, so that a looped track's key at the loop's
// seam (a value between two of the bump's angles) is as exact as the document's text of it.
inline constexpr std::int32_t kAngleSteps = 10000;

// The keys of one bone's jointangle track, as numbers. A bone lies under the bump for at most
// five steps; a looped track adds a key at each end of the period where the bump crosses it.
struct Track {
  static constexpr int kMaxKeys = 7;
  std::array<std::int32_t, kMaxKeys> Frames{};
  std::array<std::int32_t, kMaxKeys> Angles{};  // in 1/kAngleSteps degree
  std::uint8_t Count = 0;
};

}  // namespace wakegen
