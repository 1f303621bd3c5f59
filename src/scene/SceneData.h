#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "scene/SceneBone.h"
#include "scene/WakeSurface.h"
#include "skeleton/Thread.h"

namespace wakegen {

// What a WakeScene and its surface share; built once, never changed. Not for use outside
// src/scene.
struct SceneData {
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // 16 bytes a bone: everything else (name, length, rest rotation, keys) is found from these.
  struct BoneRecord {
    std::uint32_t Parent = kNone;  // index in Bones
    std::uint32_t Owner = 0;       // thread index, or spine index for a spine bone
    std::uint32_t Link = 0;        // place in the chain (0 for a spine bone)
    BoneKind Kind = BoneKind::Spine;
    Turn RestTurn = Turn::None;
  };

  std::shared_ptr<const std::vector<Thread>> Threads;
  std::vector<BoneRecord> Bones;
  std::vector<std::size_t> Placed;
  std::vector<std::size_t> Unplaced;
  std::vector<std::uint32_t> ThreadStart;  // per thread: index of its first bone, or kNone
  std::vector<std::uint32_t> SpineStart;   // per spine index: index of the spine bone
  std::int32_t SpineDivisions = -1;
  std::int32_t SpineLength = 0;
  std::int32_t FirstSpineBone = 0;
  std::int32_t FrameCount = 0;

  // The surface: rows as WakeSurface describes them, neighbouring pairs, and the rows ordered
  // by their height on the spine (for finding the bones near a vertex).
  std::vector<SurfaceRow> Rows;
  std::int64_t RowLength = 0;
  std::vector<std::int64_t> JoinedRows;
  std::vector<std::int64_t> RowsByHeight;
  // Per row: the run of RowsByHeight whose heights lie within kThreadReach of the row's, the
  // only rows whose bones can weight the row's vertices.
  struct RowWindow {
    std::size_t First = 0;
    std::size_t End = 0;
  };
  std::vector<RowWindow> NearRows;

  const Thread& ThreadOf(const BoneRecord& bone) const { return (*Threads)[bone.Owner]; }
  // Height of the point where chains under spine index i start.
  double RowHeight(std::int64_t spineIndex) const {
    return static_cast<double>(spineIndex) * SpineLength;
  }
};

}  // namespace wakegen
