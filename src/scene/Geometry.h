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

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(double s, const Vec3& v);
double Dot(const Vec3& a, const Vec3& b);
double Length(const Vec3& v);

// The Hamilton product: `a` applied after `b`, so a child's world rotation is parent × own.
Quat operator*(const Quat& a, const Quat& b);
// `v` turned by the unit quaternion `q`.
Vec3 Rotate(const Quat& q, const Vec3& v);
// The turn of `degrees` counter-clockwise (right-handed) about the X axis.
Quat AboutX(double degrees);
// `q` scaled to unit length.
Quat Normalized(const Quat& q);

}  // namespace wakegen
