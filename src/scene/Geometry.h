#pragma once

namespace wakegen {

// A point or direction in the figure's space: X to the right, Y up, Z out of the screen
// (right-handed, Y up, the axes glTF uses too).
struct Vec3 {
  double X = 0, Y = 0, Z = 0;
};

// A unit quaternion in the order the document writes it: (x y z w).
struct Quat {
  double X = 0, Y = 0, Z = 0;
  double W = 1;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline Vec3 operator*(double s, const Vec3& v) { return {s * v.X, s * v.Y, s * v.Z}; }
inline double Dot(const Vec3& a, const Vec3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
double Length(const Vec3& v);

// The Hamilton product: `a` applied after `b`, so a child's world rotation is parent × own.
inline Quat operator*(const Quat& a, const Quat& b) {
  return {
      a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
      a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}
// `v` turned by the unit quaternion `q`.
inline Vec3 Rotate(const Quat& q, const Vec3& v) {
  // v + 2w (u × v) + 2 u × (u × v), u the vector part of q.
  const Vec3 u{q.X, q.Y, q.Z};
  const Vec3 t{2 * (u.Y * v.Z - u.Z * v.Y), 2 * (u.Z * v.X - u.X * v.Z),
               2 * (u.X * v.Y - u.Y * v.X)};
  return {v.X + q.W * t.X + (u.Y * t.Z - u.Z * t.Y), v.Y + q.W * t.Y + (u.Z * t.X - u.X * t.Z),
          v.Z + q.W * t.Z + (u.X * t.Y - u.Y * t.X)};
}
// The turn of `degrees` counter-clockwise (right-handed) about the X axis.
Quat AboutX(double degrees);
// `q` scaled to unit length.
Quat Normalized(const Quat& q);

}  // namespace wakegen
