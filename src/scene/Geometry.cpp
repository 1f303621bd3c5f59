/*
 * Computes vector lengths and unit quaternions; AboutX uses the half angle, so 180 degrees gives
 * about (1 0 0 0), and Normalized needs a nonzero length.
 */
#include "scene/Geometry.h"

#include <cmath>
#include <numbers>

namespace wakegen {

double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

Quat AboutX(double degrees) {
  const double half = degrees * std::numbers::pi / 360.0;
  return {std::sin(half), 0, 0, std::cos(half)};
}

Quat Normalized(const Quat& q) {
  const double n = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
  return {q.X / n, q.Y / n, q.Z / n, q.W / n};
}

}  // namespace wakegen
