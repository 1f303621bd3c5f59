#pragma once

#include <cstdint>
#include <limits>

namespace wakegen {

// Bone numbers, like every count the documents carry, are 32-bit signed.
inline constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kSmallestNumber = std::numeric_limits<std::int32_t>::min();

// Takes the next bone number; running past the largest 32-bit number is an overflow.
std::int32_t TakeBoneNumber(std::int32_t& BoneCounter);

}  // namespace wakegen
