#include "skeleton/Spine.h"

#include <algorithm>

#include "output/BoneNumbers.h"
#include "output/TextStream.h"
#include "skeleton/Thread.h"

namespace wakegen {

void Spine::Init(std::int32_t Divisionz, std::int32_t Lengthz) {
  SpineDivisions = Divisionz;
  SpineLength = Lengthz;
}

std::vector<std::size_t> PlacementOrder(const std::vector<Thread>& Children,
                                        std::int32_t lastSpineIndex) {
  std::vector<std::size_t> order;
  for (std::size_t j = 0; j < Children.size(); ++j) {
    if (IsPlaced(Children[j].AttachedTo, lastSpineIndex)) {
      order.push_back(j);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return Children[a].AttachedTo < Children[b].AttachedTo;
  });
  return order;
}

namespace {

void WriteWeight(TextStream& out, std::int64_t number) {
  out.WriteLine("weightedby { \" bone ", number, "\" }");
}

}  // namespace

void Spine::WriteOut(const std::vector<Thread>& Children, TextStream& out,
                     std::int32_t& BoneCounter, MeshWeights weights) const {
  const std::int32_t last = SpineDivisions;
  const std::vector<std::size_t> order = PlacementOrder(Children, last);
  auto next = order.begin();
  for (std::int64_t i = 0; i <= last; ++i) {
    if (i == 0) {
      out.WriteLine("bone { \"spine ", BoneCounter, "\" length { ", SpineLength,
                    " } influence { 0.25000 3 20 0.75000 3 20}  namedobject { \"object01\"name "
                    "{ \"namedobject01\" } base { origin { (0 0 0) } } ");
      if (weights == MeshWeights::UpToRoot) {
        // The mesh is weighted by every bone number up to the root bone's own.
        const std::int64_t lastWeight = BoneCounter;
        for (std::int64_t n = 0; n <= lastWeight; ++n) {
          WriteWeight(out, n);
        }
      } else {
        // Exactly the thread bones this figure holds, in the order of their numbers.
        for (const Thread& thread : Children) {
          const std::size_t bones = IsPlaced(thread.AttachedTo, last) ? thread.BoneCount() : 0;
          for (std::size_t b = 0; b < bones; ++b) {
            WriteWeight(out, thread.BoneNumber(b));
          }
        }
      }
      out.Write("} ");
      out.WriteLine("dof { \"X\"  0  0  0 unlimited { } }");
    } else {
      out.WriteLine("bone { \"spine ", BoneCounter, "\" length { ", SpineLength,
                    " } dof { \"X\"  0  0  0 unlimited { } }");
    }
    TakeBoneNumber(BoneCounter);
    // The first chain under a spine bone turns one way, all later ones the other.
    bool otherDir = false;
    for (; next != order.end() && Children[*next].AttachedTo == i; ++next) {
      Children[*next].WriteThread(otherDir, out);
      otherDir = true;
    }
  }
  for (std::int64_t i = 0; i <= last; ++i) {
    out.WriteLine("}");
  }
  out.WriteLine("}");
}

}  // namespace wakegen
