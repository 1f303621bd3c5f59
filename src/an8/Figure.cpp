#include "an8/Figure.h"

#include "output/BoneNumbers.h"
#include "output/TextStream.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

void WriteWeight(TextStream& out, std::int64_t number) {
  out.WriteLine("weightedby { \" bone ", number, "\" }");
}

// The root bone's line, its mesh binding with the weight lines, and its dof on the line that
// closes the binding.
void WriteRootBone(const Spine& spine, const std::vector<Thread>& Children, TextStream& out,
                   std::int32_t BoneCounter, MeshWeights weights) {
  out.WriteLine("bone { \"spine ", BoneCounter, "\" length { ", spine.Length(),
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
      const std::size_t bones =
          IsPlaced(thread.AttachedTo, spine.LastIndex()) ? thread.BoneCount() : 0;
      for (std::size_t b = 0; b < bones; ++b) {
        WriteWeight(out, thread.BoneNumber(b));
      }
    }
  }
  out.Write("} ");
  out.WriteLine("dof { \"X\"  0  0  0 unlimited { } }");
}

}  // namespace

void WriteFigureOpen(TextStream& out) { out.WriteLine("figure { \"WakeMesh \""); }

void WriteThread(const Thread& thread, bool OtherDir, TextStream& out) {
  const std::size_t bones = thread.BoneCount();
  for (std::size_t i = 0; i < bones; ++i) {
    out.WriteLine("bone { \" bone ", thread.BoneNumber(i), "\"");
    out.WriteLine("length { ", thread.Length(), " }");
    if (i == 0) {
      out.WriteLine(OtherDir ? "orientation { (0 0 0.70711 -0.70711) }"
                             : "orientation { (0 0 -0.70711 -0.70711) }");
    }
    out.WriteLine("influence { 0.25000 3 14 0.75000 3 14}");
    out.WriteLine("dof { \"X\"  0  0  0");
    out.WriteLine("unlimited { }");
    out.WriteLine("}");
  }
  for (std::size_t i = 0; i < bones; ++i) {
    out.WriteLine("}");
  }
}

void WriteOut(const Spine& spine, const std::vector<Thread>& Children, TextStream& out,
              std::int32_t& BoneCounter, MeshWeights weights) {
  const std::int32_t last = spine.LastIndex();
  const std::vector<std::size_t> order = PlacementOrder(Children, last);
  auto next = order.begin();
  for (std::int64_t i = 0; i <= last; ++i) {
    if (i == 0) {
      WriteRootBone(spine, Children, out, BoneCounter, weights);
    } else {
      out.WriteLine("bone { \"spine ", BoneCounter, "\" length { ", spine.Length(),
                    " } dof { \"X\"  0  0  0 unlimited { } }");
    }
    TakeBoneNumber(BoneCounter);
    // The first chain under a spine bone turns one way, all later ones the other.
    bool otherDir = false;
    for (; next != order.end() && Children[*next].AttachedTo == i; ++next) {
      WriteThread(Children[*next], otherDir, out);
      otherDir = true;
    }
  }
  for (std::int64_t i = 0; i <= last; ++i) {
    out.WriteLine("}");
  }
  out.WriteLine("}");
}

}  // namespace wakegen
