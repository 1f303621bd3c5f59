#pragma once

#include <cstdint>
#include <vector>

#include "skeleton/Thread.h"

namespace wakegen {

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

// Walks the figure's bones in the order every document holds them, the .an8 figure and the
// scene alike: each spine bone (`spineBone(i)` for spine index i), then the chains of the
// threads placed under it, by array index (`chain(threadIndex, OtherDir)`): the first of them
// turns one way, all later ones the other (OtherDir).
template <typename SpineBone, typename Chain>
void WalkFigure(const std::vector<Thread>& Children, std::int32_t lastSpineIndex,
                SpineBone spineBone, Chain chain) {
  const std::vector<std::size_t> order = PlacementOrder(Children, lastSpineIndex);
  auto next = order.begin();
  for (std::int64_t i = 0; i <= lastSpineIndex; ++i) {
    spineBone(i);
    bool OtherDir = false;
    for (; next != order.end() && Children[*next].AttachedTo == i; ++next) {
      chain(*next, OtherDir);
      OtherDir = true;
    }
  }
}

}  // namespace wakegen
