#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gltf/BoneWalk.h"
#include "scene/WakeScene.h"

namespace wakegen {

// Where a walk to any bone may start: the rest places of every kSpineMark'th spine bone and of
// every kChainMark'th bone of a long chain, found once by one walk down each. A piece of the
// document that starts at a bone walks to it from the nearest mark above it, so that its walk
// is short however long the spine and the chains are.
class BonePlaces {
 public:
  explicit BonePlaces(const WakeScene& scene);

  // A walk with the ancestors of `bone` on its path (none past the last bone), to enter `bone`
  // next.
  BoneWalk WalkTo(std::size_t bone) const;
  // Bones, joints or vertices in one piece of a section made beside the others: long enough
  // that the walk to its first bone is a small part of its work.
  std::size_t Piece() const { return piece_; }

 private:
  static constexpr std::int64_t kSpineMark = 64;
  static constexpr std::int64_t kChainMark = 1024;
  // Chains longer than this are marked; a piece is at least twice as long as one that is not.
  static constexpr std::size_t kLongChain = 4096;
  static constexpr std::uint32_t kUnmarked = 0xFFFFFFFF;

  void MarkSpine();
  void MarkChains();
  // The mark at `bone`, or none.
  const BoneWalk::Step* MarkAt(const SceneBone& bone) const;

  const WakeScene& scene_;
  std::size_t piece_ = 1024;
  std::vector<BoneWalk::Step> spineMarks_;     // spine bones 0, kSpineMark, 2 kSpineMark, ...
  std::vector<BoneWalk::Step> chainMarks_;     // links 0, kChainMark, ... of each long chain
  std::vector<std::uint32_t> chainFirstMark_;  // per thread: its first in chainMarks_, or none
};

}  // namespace wakegen
