#include "gltf/BonePlaces.h"

#include <algorithm>

#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

BonePlaces::BonePlaces(const WakeScene& scene) : scene_(scene) {
  bool longChains = false;
  for (const Thread& thread : scene.Threads()) {
    piece_ = std::max(piece_, 2 * std::min(thread.BoneCount(), kLongChain));
    longChains = longChains || thread.BoneCount() > kLongChain;
  }
  MarkSpine();
  if (longChains) {
    MarkChains();
  }
}

void BonePlaces::MarkSpine() {
  // Spine bone k + 1 is the child of spine bone k, so one walk down the spine places them all;
  // it starts again from each mark, so that it holds at most kSpineMark bones.
  const auto spineBones = static_cast<std::size_t>(SpineBoneCount(scene_.SpineDivisions()));
  if (spineBones == 0 || scene_.BoneCount() == 0) {
    return;
  }
  const std::int32_t firstNumber = scene_.Bone(0).Number;
  spineMarks_.reserve((spineBones + kSpineMark - 1) / kSpineMark);
  BoneWalk walk;
  for (std::size_t k = 0; k < spineBones; ++k) {
    const std::size_t i = *scene_.FindBone(firstNumber + static_cast<std::int32_t>(k));
    walk.Enter(i, scene_.Bone(i));
    if (k % kSpineMark == 0) {
      spineMarks_.push_back(walk.Place());
      walk = BoneWalk(spineMarks_.back());
    }
  }
}

void BonePlaces::MarkChains() {
  // Each long chain is walked down from its first bone, starting again from each mark, in the
  // same steps a walk from the spine to any of its bones takes: a mark's place is the place
  // that walk finds, to the last bit.
  const std::vector<Thread>& threads = scene_.Threads();
  chainFirstMark_.assign(threads.size(), kUnmarked);
  const std::size_t bones = scene_.BoneCount();
  for (std::size_t i = 0; i < bones;) {
    const SceneBone first = scene_.Bone(i);
    if (first.Kind != BoneKind::Thread) {
      ++i;
      continue;
    }
    const auto thread = static_cast<std::size_t>(first.Thread);
    const std::size_t chain = threads[thread].BoneCount();
    if (chain > kLongChain) {
      chainFirstMark_[thread] = static_cast<std::uint32_t>(chainMarks_.size());
      BoneWalk walk = WalkTo(i);
      for (std::size_t link = 0; link < chain; ++link) {
        walk.Enter(i + link, link == 0 ? first : scene_.Bone(i + link));
        if (static_cast<std::int64_t>(link) % kChainMark == 0) {
          chainMarks_.push_back(walk.Place());
          walk = BoneWalk(chainMarks_.back());
        }
      }
    }
    i += chain;
  }
}

const BoneWalk::Step* BonePlaces::MarkAt(const SceneBone& bone) const {
  if (bone.Kind == BoneKind::Spine) {
    const auto mark = static_cast<std::size_t>(bone.Link / kSpineMark);
    return bone.Link % kSpineMark == 0 && mark < spineMarks_.size() ? &spineMarks_[mark] : nullptr;
  }
  const auto thread = static_cast<std::size_t>(bone.Thread);
  if (thread >= chainFirstMark_.size() || chainFirstMark_[thread] == kUnmarked ||
      bone.Link % kChainMark != 0) {
    return nullptr;
  }
  return &chainMarks_[chainFirstMark_[thread] + static_cast<std::size_t>(bone.Link / kChainMark)];
}

BoneWalk BonePlaces::WalkTo(std::size_t bone) const {
  if (bone >= scene_.BoneCount()) {
    return BoneWalk();
  }
  // Up the chain and the spine to the nearest mark, whose rest place is known; the walk starts
  // there. Every path from the root passes the root, spine bone 0, a mark.
  std::vector<std::size_t> ancestors;
  const BoneWalk::Step* start = nullptr;
  for (std::int64_t a = scene_.Parent(bone); a >= 0;
       a = scene_.Parent(static_cast<std::size_t>(a))) {
    start = MarkAt(scene_.Bone(static_cast<std::size_t>(a)));
    if (start != nullptr) {
      break;
    }
    ancestors.push_back(static_cast<std::size_t>(a));
  }
  BoneWalk walk;
  if (start != nullptr && scene_.Bone(start->Bone).Kind == BoneKind::Thread) {
    // A mark on a chain: the path holds the chain's own ancestors too, so that a walk that
    // reaches the chain's end goes on to the bones after it (the next chain, the spine).
    const std::size_t chainStart =
        start->Bone - static_cast<std::size_t>(scene_.Bone(start->Bone).Link);
    walk = WalkTo(chainStart);
    walk.Graft(*start);
  } else if (start != nullptr) {
    walk = BoneWalk(*start);
  }
  for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a) {
    walk.Enter(*a, scene_.Bone(*a));
  }
  return walk;
}

}  // namespace wakegen
