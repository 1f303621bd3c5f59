#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "scene/SceneBone.h"

namespace wakegen {

// Walks the bones in document order, which is depth first with parents before children, and
// keeps the path from the root to the current bone: each bone's node translation and, on
// request, its rest place (as glTF computes it from the nodes), without a table of every bone.
class BoneWalk {
 public:
  struct Step {
    Step(std::size_t BoneIndex, double BoneLength, bool IsRoot, float Translation,
         const Quat& Relative, bool IsPlaced)
        : Bone(BoneIndex),
          Length(BoneLength),
          Root(IsRoot),
          TranslationY(Translation),
          Rest(Relative),
          Placed(IsPlaced),
          Rotation(Relative) {}
    std::size_t Bone = 0;
    double Length = 0;
    bool Root = false;
    float TranslationY = 0;  // of the node: the parent's tip, or the root's origin
    Quat Rest;
    bool Placed = false;  // Rotation and Origin are known
    Quat Rotation;        // rest place in the world
    Vec3 Origin;
  };

  BoneWalk() = default;
  // A walk that continues from a bone placed by another walk: only that bone is on the path,
  // so the walk may enter its descendants and never leave it.
  explicit BoneWalk(const Step& placed) : path_{placed} {}

  // Puts a bone placed by another walk at the end of the path, as the place of a descendant of
  // the bones on it (those between are passed over): the walk may enter the descendants of
  // either, and leave the first for the others' (a mark far down a chain, below the spine).
  void Graft(const Step& placed) { path_.push_back(placed); }

  // Enters bone i, whose parent must be on the path (entered before, not left since).
  const Step& Enter(std::size_t i, const SceneBone& bone) {
    while (!path_.empty() && static_cast<std::int64_t>(path_.back().Bone) != bone.Parent) {
      path_.pop_back();
    }
    if (bone.Parent >= 0 && path_.empty()) {
      throw std::logic_error("the figure's bones are not in depth-first order");
    }
    // The root's length is not used: its children start at its origin.
    const float translation =
        path_.empty() || path_.back().Root ? 0 : static_cast<float>(path_.back().Length);
    // Built in place from its fields: a braced aggregate would be cleared whole first.
    return path_.emplace_back(i, bone.Length, bone.Parent < 0, translation, bone.Rest,
                              path_.empty());
  }

  // The rest place of the current bone, found from those of its ancestors.
  const Step& Place() {
    std::size_t k = path_.size() - 1;
    while (!path_[k].Placed) {
      --k;
    }
    for (++k; k < path_.size(); ++k) {
      const Step& parent = path_[k - 1];
      Step& step = path_[k];
      step.Rotation = parent.Rotation * step.Rest;
      step.Origin = parent.Origin +
                    Rotate(parent.Rotation, Vec3{0, static_cast<double>(step.TranslationY), 0});
      step.Placed = true;
    }
    return path_.back();
  }

 private:
  std::vector<Step> path_;
};

}  // namespace wakegen
