#include "an8/Figure.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "output/BoneNumbers.h"
#include "output/TextStream.h"
#include "scene/SceneBone.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

// A number of the scene as the document rounds it: 0 as "0", a whole number as it is, any
// other with five decimals.
void AppendNumber(std::string& text, double value, bool decimals) {
  char piece[32];
  if (value == 0) {
    text += '0';
    return;
  }
  std::snprintf(piece, sizeof piece, decimals ? "%.5f" : "%.0f", value);
  text += piece;
}

// "influence { 0.25000 3 20 0.75000 3 20}": the capsules of the scene's bones.
std::string InfluenceText(const Capsules& capsules) {
  std::string text = "influence { ";
  for (const auto& [value, decimals] : {std::pair{capsules.C0, true},
                                        {capsules.In0, false},
                                        {capsules.Out0, false},
                                        {capsules.C1, true},
                                        {capsules.In1, false},
                                        {capsules.Out1, false}}) {
    AppendNumber(text, value, decimals);
    text += ' ';
  }
  text.back() = '}';
  return text;
}

// "orientation { (0 0 -0.70711 -0.70711) }": the rest turn of a chain's first bone, rounded.
std::string OrientationText(Turn turn) {
  const Quat rest = RestRotation(turn);
  std::string text = "orientation { (";
  for (const double part : {rest.X, rest.Y, rest.Z, rest.W}) {
    AppendNumber(text, part, true);
    text += ' ';
  }
  text.back() = ')';
  text += " }";
  return text;
}

const std::string& SpineInfluence() {
  static const std::string kText = InfluenceText(kSpineInfluence);
  return kText;
}

const std::string& ThreadInfluence() {
  static const std::string kText = InfluenceText(kThreadInfluence);
  return kText;
}

const std::string& FirstBoneOrientation(bool OtherDir) {
  static const std::string kMinusX = OrientationText(Turn::TowardMinusX);
  static const std::string kPlusX = OrientationText(Turn::TowardPlusX);
  return OtherDir ? kPlusX : kMinusX;
}

void WriteWeight(TextStream& out, std::int64_t number) {
  out.WriteLine("weightedby { \" bone ", number, "\" }");
}

// The root bone's line, its mesh binding with the weight lines, and its dof on the line that
// closes the binding.
void WriteRootBone(const Spine& spine, const std::vector<Thread>& Children, TextStream& out,
                   std::int32_t BoneCounter, MeshWeights weights) {
  out.WriteLine("bone { \"spine ", BoneCounter, "\" length { ", spine.Length(), " } ",
                std::string_view(SpineInfluence()),
                "  namedobject { \"object01\"name { \"namedobject01\" } base { origin { (0 0 0) "
                "} } ");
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
  const std::string_view influence = ThreadInfluence();
  for (std::size_t i = 0; i < bones; ++i) {
    out.WriteLine("bone { \" bone ", thread.BoneNumber(i), "\"");
    out.WriteLine("length { ", thread.Length(), " }");
    if (i == 0) {
      out.WriteLine(std::string_view(FirstBoneOrientation(OtherDir)));
    }
    out.WriteLine(influence);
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
  WalkFigure(
      Children, last,
      [&](std::int64_t i) {
        if (i == 0) {
          WriteRootBone(spine, Children, out, BoneCounter, weights);
        } else {
          out.WriteLine("bone { \"spine ", BoneCounter, "\" length { ", spine.Length(),
                        " } dof { \"X\"  0  0  0 unlimited { } }");
        }
        TakeBoneNumber(BoneCounter);
      },
      [&](std::size_t thread, bool OtherDir) { WriteThread(Children[thread], OtherDir, out); });
  for (std::int64_t i = 0; i <= last; ++i) {
    out.WriteLine("}");
  }
  out.WriteLine("}");
}

}  // namespace wakegen
