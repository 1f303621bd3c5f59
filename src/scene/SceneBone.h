#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "scene/Geometry.h"

namespace wakegen {

// influence { c0 in0 out0 c1 in1 out1 }: the inner and outer capsules run along the bone from
// c0 × length to c1 × length; the radii (in scene units) grow linearly from the 0 to the 1 end.
struct Capsules {
  double C0 = 0;
  double In0 = 0;
  double Out0 = 0;
  double C1 = 0;
  double In1 = 0;
  double Out1 = 0;
};

// The influence the documents give the bones (the .an8 figure writes these, rounded:
// "influence { 0.25000 3 20 0.75000 3 20}") on the root bone (the other spine bones are written
// without one, and no spine bone is among the mesh's weighting bones), "influence { 0.25000 3 14
// 0.75000 3 14}" on every thread bone.
inline constexpr Capsules kSpineInfluence{0.25, 3, 20, 0.75, 3, 20};
inline constexpr Capsules kThreadInfluence{0.25, 3, 14, 0.75, 3, 14};
// The farthest a thread bone's outer capsule reaches from its axis.
inline constexpr double kThreadReach = std::max(kThreadInfluence.Out0, kThreadInfluence.Out1);

enum class BoneKind : std::uint8_t { Spine, Thread };

// The rest orientation of a bone relative to its parent: none (identity), or that of a thread's
// first bone, turned to -X (the first thread under a spine bone) or to +X (the others).
enum class Turn : std::uint8_t { None, TowardMinusX, TowardPlusX };

// The exact unit quaternions of the rest turns; the .an8 figure writes them rounded:
// (0 0 -0.70711 -0.70711) turns +Y to -X, (0 0 0.70711 -0.70711) turns +Y to +X.
Quat RestRotation(Turn turn);

// A bone's name as the document writes it, without the quotation marks: "spine 246", " bone 0".
// Made on the fly from the number, so the model keeps no string per bone.
class BoneName {
 public:
  BoneName(BoneKind kind, std::int32_t number);
  std::string_view View() const { return {text_.data(), size_}; }
  operator std::string_view() const { return View(); }

 private:
  std::array<char, 24> text_{};
  std::size_t size_ = 0;
};

// A bone's name as a glTF document writes it: "spine_246", "bone_240", "bone_10_5" (bone 105).
// Letters, digits and underscores, starting with a letter, so that engines keep it as written.
// An underscore follows each zero that another digit follows: Godot 3's importer drops such
// zeros, which made bone 105 arrive as "bone_15" and two bones share a name. The digits read in
// order are the bone's number.
class JointName {
 public:
  JointName(BoneKind kind, std::int32_t number);
  std::string_view View() const { return {text_.data(), size_}; }
  operator std::string_view() const { return View(); }

 private:
  std::array<char, 32> text_{};
  std::size_t size_ = 0;
};

// One bone of the figure, as the model hands it out (computed from a compact record).
struct SceneBone {
  std::int32_t Number = 0;  // the bone number in the document
  BoneKind Kind = BoneKind::Spine;
  std::int64_t Parent = -1;  // index of the parent bone in WakeScene::Bones order; -1 for the root
  double Length = 0;
  Turn RestTurn = Turn::None;
  Quat Rest;  // orientation relative to the parent, RestRotation(RestTurn)
  Capsules Influence;
  std::int64_t Thread = -1;  // index in the thread array for a thread bone, -1 for a spine bone
  std::int64_t Link = 0;     // the bone's place in its chain, or its spine index
};

// Where a bone is at one frame.
struct BonePose {
  Vec3 Origin;
  Quat Rotation;  // world rotation: parent's world × rest × rotation about X by the angle
  Vec3 Tip;       // Origin + Rotation applied to (0, Length, 0)
};

}  // namespace wakegen
