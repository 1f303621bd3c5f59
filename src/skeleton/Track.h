#pragma once

#include <array>
#include <cstdint>

namespace wakegen {

// The keys of one bone's jointangle track, as numbers. A bone lies under the bump for at most
// five steps, so it never gets more than five keys.
struct Track {
  static constexpr int kMaxKeys = 5;
  std::array<std::int32_t, kMaxKeys> Frames{};
  std::array<std::int16_t, kMaxKeys> Angles{};
  std::uint8_t Count = 0;
};

}  // namespace wakegen
