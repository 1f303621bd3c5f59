#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "scene/BoneKeys.h"
#include "scene/SceneBone.h"
#include "scene/WakeSurface.h"

namespace wakegen {

class Thread;
struct SceneData;

// Anim8or plays sequences at 24 frames per second unless told otherwise.
inline constexpr double kDefaultFrameRate = 24;

// The wake in space: every bone of the figure, its keys, where it is at any frame, and the
// surface its thread bones carry. Built from the run's own threads after the frame loop, in the
// conventions of the .an8 figure:
// - a bone extends along its own +Y axis by its length; a child starts at its parent's tip,
//   except that the root's children start at the root's origin (the root's length is not used);
// - a bone's rest orientation is relative to its parent: world = parent's world × own;
// - a joint angle turns a bone counter-clockwise about its own X axis after its rest
//   orientation: local = rest × rotation about X by the angle.
// Bones are listed in the document's order, parents before children: spine bone 0, the chains
// hung under it (each from its first bone to its last), spine bone 1, its chains, and so on.
// Threads whose AttachedTo is outside the spine are not in the figure: the model knows them
// (their bone numbers and keys) but gives them no position.
//
// The model is immutable; copies share it.
class WakeScene {
 public:
  // The figure's bones in document order.
  std::size_t BoneCount() const;
  SceneBone Bone(std::size_t i) const;
  // Bone(i).Parent and Bone(i).RestTurn, without making the whole bone.
  std::int64_t Parent(std::size_t i) const;
  Turn RestTurn(std::size_t i) const;
  BoneName Name(std::size_t i) const;
  // Where bone i starts in its parent's frame: (0, the parent's length, 0), or the origin for
  // the root and the root's children.
  Vec3 Start(std::size_t i) const;
  // The index of the bone with document number `number` in the figure, if it is there.
  std::optional<std::size_t> FindBone(std::int32_t number) const;

  // The joint-angle keys of bone i as the sequence writes them; empty for spine bones.
  BoneKeys Keys(std::size_t i) const;
  // Whether the sequence writes a jointangle line for bone i (its thread's wave was started).
  bool HasTrack(std::size_t i) const;
  // The angle of bone i at `frame` (degrees): see BoneKeys::AngleAt.
  double AngleAt(std::size_t i, double frame) const;

  // Every bone's world origin, rotation and tip at `frame`, in Bones order. The rest pose is
  // frame-independent: Pose(frame) with all angles 0 is RestPose().
  std::vector<BonePose> WorldPose(double frame) const;
  void WorldPose(double frame, std::vector<BonePose>& poses) const;
  std::vector<BonePose> RestPose() const;

  // The whole thread array, placed or not, as the run built it.
  const std::vector<Thread>& Threads() const;
  // Indices (in Threads) of the threads hung in the figure, in document order.
  std::span<const std::size_t> PlacedThreads() const;
  // Indices (in Threads) of the threads the figure leaves out, in array order.
  std::span<const std::size_t> UnplacedThreads() const;
  // Keys of bone `link` of any thread, placed or not.
  BoneKeys ThreadKeys(std::size_t thread, std::size_t link) const;
  // The thread and chain place of the thread bone numbered `number`, placed or not.
  struct ThreadBone {
    std::size_t Thread = 0;
    std::size_t Link = 0;
  };
  std::optional<ThreadBone> FindThreadBone(std::int32_t number) const;

  // The wake surface (see WakeSurface); cheap, shares the model.
  WakeSurface Surface() const;

  std::int32_t FrameCount() const;
  // The period of a looped wake (the frame count): frame FrameCount() is posed as frame 0; 0 when
  // the waves run once.
  std::int32_t LoopPeriod() const;
  // The largest frame of any key of any thread; none when no track holds a key. Read from every
  // bone's track each time it is asked for.
  std::optional<std::int32_t> LastKeyFrame() const;
  std::int32_t SpineDivisions() const;

 private:
  friend WakeScene BuildScene(std::shared_ptr<const std::vector<Thread>> threads,
                              std::int32_t SpineDivisions, std::int32_t SpineLength,
                              std::int32_t FirstSpineBone, std::int32_t FrameCount);
  explicit WakeScene(std::shared_ptr<const SceneData> data);
  std::shared_ptr<const SceneData> data_;
};

// Builds the model from the thread array after the frame loop ran over FrameCount frames, the
// spine's two values, and the number the spine's first bone takes (the BoneCounter that WriteOut
// starts from). The model keeps the threads alive; their tracks are read in place.
WakeScene BuildScene(std::shared_ptr<const std::vector<Thread>> threads,
                     std::int32_t SpineDivisions, std::int32_t SpineLength,
                     std::int32_t FirstSpineBone, std::int32_t FrameCount);
// The same, taking the threads over.
WakeScene BuildScene(std::vector<Thread> threads, std::int32_t SpineDivisions,
                     std::int32_t SpineLength, std::int32_t FirstSpineBone,
                     std::int32_t FrameCount);
// The same, borrowing the threads: they must outlive the model and every copy of it.
WakeScene BorrowScene(const std::vector<Thread>& threads, std::int32_t SpineDivisions,
                      std::int32_t SpineLength, std::int32_t FirstSpineBone,
                      std::int32_t FrameCount);

}  // namespace wakegen
