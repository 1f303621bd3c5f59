/*
 * Value arithmetic for poses: rotations are chained with the quaternion product and then applied
 * to offsets by Rotate, with no shared state and no check that a quaternion has unit length.
 */
#include "scene/Geometry.h"

#include <cmath>
#include <numbers>

namespace wakegen {

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
Vec3 operator*(double s, const Vec3& v) { return {s * v.X, s * v.Y, s * v.Z}; }
double Dot(const Vec3& a, const Vec3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

Quat operator*(const Quat& a, const Quat& b) {
  return {
      a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
      a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}

Vec3 Rotate(const Quat& q, const Vec3& v) {
  // v + 2w (u × v) + 2 u × (u × v), u the vector part of q.
  const Vec3 u{q.X, q.Y, q.Z};
  const Vec3 t{2 * (u.Y * v.Z - u.Z * v.Y), 2 * (u.Z * v.X - u.X * v.Z),
               2 * (u.X * v.Y - u.Y * v.X)};
  return {v.X + q.W * t.X + (u.Y * t.Z - u.Z * t.Y), v.Y + q.W * t.Y + (u.Z * t.X - u.X * t.Z),
          v.Z + q.W * t.Z + (u.X * t.Y - u.Y * t.X)};
}

Quat AboutX(double degrees) {
  // A quaternion holds the sine and cosine of half the turn, hence 360 and not 180: 90 degrees
  // gives pi/4, so X and W are both about 0.7071.
  const double half = degrees * std::numbers::pi / 360.0;
  return {std::sin(half), 0, 0, std::cos(half)};
}

Quat Normalized(const Quat& q) {
  const double n = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
  // `q` must not be all zeros, since 0/0 would make each part NaN.
  return {q.X / n, q.Y / n, q.Z / n, q.W / n};
}

}  // namespace wakegen
