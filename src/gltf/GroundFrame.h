#pragma once

#include <array>

#include "scene/Geometry.h"

namespace wakegen {

// The frame a document lays the rig in, and the one home of the turn onto the ground plane.
// Lying (the default), the rig is turned -90 degrees about X into a Y-up scene: the spine (+Y)
// goes to -Z, the ripples (+Z) to +Y. Upright, it keeps the rig's own axes. The root node's
// matrix, the positions and their bounds, the normal and the inverse bind matrices all follow
// from Turned, so that the rest pose an importer finds from the skin lies as the nodes do.
class GroundFrame {
 public:
  explicit GroundFrame(bool upright) : upright_(upright) {}

  // The rig's (x, y, z) in the document's frame; the + 0 keeps a turned zero positive.
  template <typename Number>
  std::array<Number, 3> Turned(Number x, Number y, Number z) const {
    if (upright_) {
      return {x, y, z};
    }
    return {x, z + Number{0}, -y + Number{0}};
  }
  Vec3 Turned(const Vec3& p) const {
    const std::array<double, 3> turned = Turned(p.X, p.Y, p.Z);
    return {turned[0], turned[1], turned[2]};
  }
  // The inverse turn.
  Vec3 TurnedBack(const Vec3& p) const { return upright_ ? p : Vec3{p.X, -p.Z + 0.0, p.Y}; }

  // The bounds of points whose rig bounds are `min` and `max`, turned: the turn takes Y to -Z,
  // so the least Z comes from the greatest Y.
  struct Bounds {
    std::array<float, 3> Min;
    std::array<float, 3> Max;
  };
  Bounds Turned(const Bounds& rig) const {
    if (upright_) {
      return rig;
    }
    return {Turned(rig.Min[0], rig.Max[1], rig.Min[2]), Turned(rig.Max[0], rig.Min[1], rig.Max[2])};
  }

  // The turn as the root node's matrix, columns first (exact where a rotation of float
  // components is not); none is needed upright.
  bool NeedsMatrix() const { return !upright_; }
  std::array<int, 16> Matrix() const {
    std::array<int, 16> matrix{};
    for (int axis = 0; axis < 3; ++axis) {
      const std::array<int, 3> column =
          Turned(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0);
      for (int row = 0; row < 3; ++row) {
        matrix[static_cast<std::size_t>(4 * axis + row)] = column[static_cast<std::size_t>(row)];
      }
    }
    matrix[15] = 1;
    return matrix;
  }

  // The rig's axes taken back by the turn: the columns that follow an inverse bind matrix.
  std::array<Vec3, 3> AxesTurnedBack() const {
    return {TurnedBack(Vec3{1, 0, 0}), TurnedBack(Vec3{0, 1, 0}), TurnedBack(Vec3{0, 0, 1})};
  }

 private:
  bool upright_;
};

}  // namespace wakegen
