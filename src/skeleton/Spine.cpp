/*
 * Orders the placed threads by spine index, so that WalkFigure can take them in one pass.
 */
#include "skeleton/Spine.h"

#include <algorithm>

#include "skeleton/Thread.h"

namespace wakegen {

void Spine::Init(std::int32_t Divisions, std::int32_t Length) {
  SpineDivisions = Divisions;
  SpineLength = Length;
}

std::vector<std::size_t> PlacementOrder(const std::vector<Thread>& Children,
                                        std::int32_t lastSpineIndex) {
  std::vector<std::size_t> order;
  for (std::size_t j = 0; j < Children.size(); ++j) {
    // A negative index let through would sort first and block WalkFigure's pass.
    if (IsPlaced(Children[j].AttachedTo, lastSpineIndex)) {
      order.push_back(j);
    }
  }
  // Stable, so ties keep array order: AttachedTo 2, 0, 2 gives 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return Children[a].AttachedTo < Children[b].AttachedTo;
  });
  return order;
}

}  // namespace wakegen
