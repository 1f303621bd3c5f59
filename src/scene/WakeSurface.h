#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/Geometry.h"

namespace wakegen {

struct SceneData;

// One row of the wake surface: the rest positions of one placed thread's joints and its tip.
struct SurfaceRow {
  std::int64_t Thread = 0;     // index in the thread array
  std::int64_t FirstBone = 0;  // index in WakeScene::Bones of the thread's first bone
  std::int32_t SpineIndex = 0;
  std::int32_t Side = -1;  // -1: the thread points along -X, +1: along +X
};

// One bone's share of a vertex.
struct BoneWeight {
  std::int64_t Bone = 0;  // index in WakeScene::Bones
  double Weight = 0;
};

// The (at most four) bones that move a vertex, largest first, summing to 1.
struct VertexWeights {
  static constexpr std::size_t kMax = 4;
  std::array<BoneWeight, kMax> Bones{};
  std::size_t Count = 0;
};

// The bones a vertex's weights name, without the weights, in no particular order.
struct VertexBones {
  std::array<std::int64_t, VertexWeights::kMax> Bones{};
  std::size_t Count = 0;
};

// The wake surface: a flat mesh in the threads' rest plane (Z = 0).
//
// Every placed thread gives one row of D + 2 vertices (D its divisions): the origins of its
// bones from the spine outwards, then the tip of its last bone. The rows form two sheets, one
// per side: first every row pointing along -X, then every row pointing along +X, each sheet in
// the order of the spine (spine index; the document's order for threads under the same spine
// bone). Neighbouring rows are consecutive rows of one sheet; each pair of them is joined by D + 1
// quads. A sheet of one row has no quad. Vertex j of row r has the index r × (D + 2) + j.
//
// Quads run counter-clockwise seen from +Z (with positive lengths), so they face the viewer in
// the front view. Everything is computed from the rows on request; nothing per vertex is kept.
class WakeSurface {
 public:
  // The surface of the model that `data` holds (made by WakeScene::Surface).
  explicit WakeSurface(std::shared_ptr<const SceneData> data);

  const std::vector<SurfaceRow>& Rows() const;
  std::int64_t RowLength() const;
  std::int64_t VertexCount() const;
  std::int64_t QuadCount() const;

  // Rest position of vertex `v`.
  Vec3 Point(std::int64_t v) const;
  // The four vertex indices of quad `q`.
  std::array<std::int64_t, 4> Quad(std::int64_t q) const;
  // The lower of the two rows that pair `pair` of neighbouring rows joins (the other is the
  // next row): its quads are pair × (D + 1) .. (pair + 1) × (D + 1) - 1, using every vertex of
  // both rows.
  std::int64_t JoinedRow(std::int64_t pair) const;
  // The weights the influence capsules of the thread bones give vertex `v` in the rest pose (the
  // spine bones do not weight the mesh): the four largest, renormalised to sum 1. Where no
  // capsule reaches, weight 1 on the nearest bone: the vertex lies on its own thread, so that is
  // the bone starting at it (the last bone for the tip).
  VertexWeights Weights(std::int64_t v) const;
  // The bones Weights(v) names, found without weighing them where no more than four reach.
  VertexBones WeightingBones(std::int64_t v) const;

 private:
  std::shared_ptr<const SceneData> data_;
};

}  // namespace wakegen
