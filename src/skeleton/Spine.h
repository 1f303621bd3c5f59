#pragma once

#include <cstdint>
#include <vector>

namespace wakegen {

class Thread;

// The backbone of the wake: its last spine index and the length of its bones.
class Spine {
 public:
  // Stores the spine's divisions (its last index) and the length of every spine bone; no
  // check, no output.
  void Init(std::int32_t Divisions, std::int32_t Length);
  // The last spine index (the spine divisions); a negative one gives no spine bone.
  std::int32_t LastIndex() const { return SpineDivisions; }
  // The length of every spine bone.
  std::int32_t Length() const { return SpineLength; }

 private:
  std::int32_t SpineDivisions = 0;
  std::int32_t SpineLength = 0;
};

// How many bones a spine with the last spine index lastSpineIndex has; none when it is negative.
constexpr std::int64_t SpineBoneCount(std::int32_t lastSpineIndex) {
  return lastSpineIndex < 0 ? 0 : std::int64_t{lastSpineIndex} + 1;
}

// Whether a thread attached to spine index AttachedTo hangs in a spine of lastSpineIndex + 1 bones.
constexpr bool IsPlaced(std::int32_t AttachedTo, std::int32_t lastSpineIndex) {
  return AttachedTo >= 0 && AttachedTo <= lastSpineIndex;
}

// The threads WriteOut places, in the order it writes them: by spine index, then by array index.
std::vector<std::size_t> PlacementOrder(const std::vector<Thread>& Children,
                                        std::int32_t lastSpineIndex);

}  // namespace wakegen
