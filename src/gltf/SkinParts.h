#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gltf/NumberRuns.h"
#include "scene/WakeSurface.h"

namespace wakegen {

// One skinned mesh of a glTF document: a run of the surface's quads with the vertices they use
// (and the surface's vertices that no quad uses, so that none is lost), skinned to the joints
// those vertices' weights name.
struct SkinPart {
  std::int64_t QuadBegin = 0;
  std::int64_t QuadEnd = 0;
  NumberRuns Vertices;         // surface vertex indices
  NumberRuns Joints;           // bone indices
  std::array<float, 3> Min{};  // bounds of the vertices' rest positions
  std::array<float, 3> Max{};

  // The place of vertex `v` in Vertices, and of bone `bone` in Joints; the set's size when
  // it is not there.
  std::uint32_t VertexIndex(std::int64_t v) const { return Vertices.IndexOf(v); }
  std::uint32_t JointIndex(std::int64_t bone) const { return Joints.IndexOf(bone); }
};

// Splits the surface into parts of at most `jointLimit` joints each (a skin's JOINTS_0 names
// its joints with 16-bit numbers). Where all `boneCount` bones fit, one part holds the whole
// surface with every bone as a joint. Otherwise the quads are taken in order, with a new part
// whenever the next quad's vertices would bring in too many joints, and a part's joints are the
// bones its vertices' weights name; a vertex shared by two parts is in both. A surface without
// vertices gives no part. Up to `threads` more threads find the bones each row's weights name.
std::vector<SkinPart> SplitIntoSkins(const WakeSurface& surface, std::size_t boneCount,
                                     std::uint32_t jointLimit, std::size_t threads = 0);

// A vertex's weights as the document stores them: at most four, each as a float, summing to 1
// in float arithmetic (the largest takes what rounding leaves over).
std::array<float, VertexWeights::kMax> FloatWeights(const VertexWeights& weights);

}  // namespace wakegen
