/*
 * Builds the figure's model from the run's threads and answers questions about it. BuildScene
 * fills one SceneData: AddBones lays out compact bone records, AddRows derives the surface rows
 * from the placed threads, and from then on the data is held as const and shared. The queries work
 * out numbers, names, lengths and keys from a record and its thread when asked. Poses come from
 * one forward pass, which works because a parent's record stands before its children's.
 */
#include "scene/WakeScene.h"

#include <algorithm>

#include "scene/SceneData.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

using BoneRecord = SceneData::BoneRecord;

// Lays out the figure in the order every document holds it (WalkFigure).
void AddBones(SceneData& data) {
  const std::vector<Thread>& threads = *data.Threads;
  const std::vector<std::size_t> order = PlacementOrder(threads, data.SpineDivisions);
  std::size_t bones = static_cast<std::size_t>(SpineBoneCount(data.SpineDivisions));
  for (std::size_t t : order) {
    bones += threads[t].BoneCount();
  }
  data.Bones.reserve(bones);
  // kNone marks a thread as not hung in the figure. The walk overwrites it for the threads it
  // places, and what is still kNone afterwards goes to Unplaced, in array order.
  data.ThreadStart.assign(threads.size(), SceneData::kNone);
  data.SpineStart.reserve(static_cast<std::size_t>(SpineBoneCount(data.SpineDivisions)));
  data.Placed = order;

  std::uint32_t parentSpine = SceneData::kNone;
  std::uint32_t spineBone = SceneData::kNone;
  // The spine callback must run before the chains under that bone, because the chain callback
  // takes its parent from spineBone. SpineStart is filled by push_back, so it also needs the spine
  // indices to come in rising order from 0.
  WalkFigure(
      threads, data.SpineDivisions,
      [&](std::int64_t i) {
        spineBone = static_cast<std::uint32_t>(data.Bones.size());
        data.SpineStart.push_back(spineBone);
        // The first spine bone finds parentSpine still kNone and becomes the root; a later one
        // hangs on the spine bone before it.
        data.Bones.push_back(
            {parentSpine, static_cast<std::uint32_t>(i), 0, BoneKind::Spine, Turn::None});
        parentSpine = spineBone;
      },
      [&](std::size_t t, bool OtherDir) {
        data.ThreadStart[t] = static_cast<std::uint32_t>(data.Bones.size());
        std::uint32_t parent = spineBone;
        for (std::size_t link = 0; link < threads[t].BoneCount(); ++link) {
          // Only the first link carries a sideways turn. The rest orientation is relative to the
          // parent, so the later links need none to run straight on in the same direction.
          const Turn turn = link != 0  ? Turn::None
                            : OtherDir ? Turn::TowardPlusX
                                       : Turn::TowardMinusX;
          const auto index = static_cast<std::uint32_t>(data.Bones.size());
          data.Bones.push_back({parent, static_cast<std::uint32_t>(t),
                                static_cast<std::uint32_t>(link), BoneKind::Thread, turn});
          parent = index;
        }
      });
  for (std::size_t t = 0; t < threads.size(); ++t) {
    if (data.ThreadStart[t] == SceneData::kNone) {
      data.Unplaced.push_back(t);
    }
  }
}

// Found when asked for (the previews ask once), not while the scene is built: the documents
// never need it, and it reads every bone's track.
std::optional<std::int32_t> FindLastKey(const SceneData& data) {
  std::optional<std::int32_t> lastKey;
  for (const Thread& thread : *data.Threads) {
    for (std::size_t link = 0; link < thread.BoneCount(); ++link) {
      const Track track = thread.TrackOf(link);
      if (track.Count > 0) {
        const std::int32_t last = track.Frames[track.Count - 1U];
        lastKey = std::max(lastKey.value_or(last), last);
      }
    }
  }
  return lastKey;
}

// The surface's rows: one per placed thread, the -X sheet before the +X sheet, each along the
// spine; rows next to each other in one sheet are joined.
void AddRows(SceneData& data) {
  const std::vector<Thread>& threads = *data.Threads;
  std::vector<SurfaceRow> plus;
  std::int64_t lastSpineIndex = -1;
  for (std::size_t t : data.Placed) {
    const Thread& thread = threads[t];
    SurfaceRow row;
    row.Thread = static_cast<std::int64_t>(t);
    row.FirstBone = data.ThreadStart[t];
    row.SpineIndex = thread.AttachedTo;
    // The first thread under a spine bone goes to -X, one that repeats the spine index before it
    // to +X. Placed threads attached to 0, 0, 1, 1 get -1, +1, -1, +1, so Rows holds the first and
    // third, then the second and fourth. The start value -1 matches no placed thread.
    row.Side = thread.AttachedTo == lastSpineIndex ? +1 : -1;
    lastSpineIndex = thread.AttachedTo;
    (row.Side < 0 ? data.Rows : plus).push_back(row);
    // A chain of n bones has n + 1 ends. Each thread overwrites the value, which fits as the
    // threads have the same number of bones.
    data.RowLength = static_cast<std::int64_t>(thread.BoneCount()) + 1;
  }
  const auto minusRows = static_cast<std::int64_t>(data.Rows.size());
  data.Rows.insert(data.Rows.end(), plus.begin(), plus.end());
  const auto rows = static_cast<std::int64_t>(data.Rows.size());
  for (std::int64_t r = 0; r + 1 < rows; ++r) {
    // Rows r and r + 1 are joined unless they lie in different sheets. With 2 rows on each side,
    // minusRows is 2 and r = 1 is skipped, leaving 0 and 2.
    if (r + 1 != minusRows) {
      data.JoinedRows.push_back(r);
    }
  }
  data.RowsByHeight.resize(data.Rows.size());
  for (std::int64_t r = 0; r < rows; ++r) {
    data.RowsByHeight[static_cast<std::size_t>(r)] = r;
  }
  const auto heightOf = [&](std::int64_t r) {
    return data.RowHeight(data.Rows[static_cast<std::size_t>(r)].SpineIndex);
  };
  // Stable, so among rows of equal height the -X row stays ahead of the +X row. The searches below
  // need this order by height.
  std::stable_sort(data.RowsByHeight.begin(), data.RowsByHeight.end(),
                   [&](std::int64_t a, std::int64_t b) { return heightOf(a) < heightOf(b); });
  const auto begin = data.RowsByHeight.begin();
  const auto end = data.RowsByHeight.end();
  data.NearRows.resize(data.Rows.size());
  for (std::size_t r = 0; r < data.Rows.size(); ++r) {
    const double height = data.RowHeight(data.Rows[r].SpineIndex);
    // Both bounds are inclusive. With a reach of 14 and heights 0, 10, 20 and 30, the row at 20
    // searches 6 to 34 and keeps 10, 20 and 30. The run holds the row itself, so it isn't empty.
    const auto first =
        std::lower_bound(begin, end, height - kThreadReach,
                         [&](std::int64_t row, double y) { return heightOf(row) < y; });
    const auto last =
        std::upper_bound(first, end, height + kThreadReach,
                         [&](double y, std::int64_t row) { return y < heightOf(row); });
    data.NearRows[r] = {static_cast<std::size_t>(first - begin),
                        static_cast<std::size_t>(last - begin)};
  }
}

double BoneLength(const SceneData& data, const BoneRecord& record) {
  return record.Kind == BoneKind::Spine ? data.SpineLength : data.ThreadOf(record).Length();
}

// Forward kinematics over the bones in order (parents come first).
template <typename AngleOf>
void Pose(const SceneData& data, const AngleOf& angleOf, std::vector<BonePose>& poses) {
  const std::size_t count = data.Bones.size();
  poses.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const BoneRecord& record = data.Bones[i];
    BonePose& pose = poses[i];
    Quat parentRotation;
    pose.Origin = Vec3{};
    if (record.Parent != SceneData::kNone) {
      // The root's length is not used: its children start where it starts.
      const BonePose& parent = poses[record.Parent];
      const bool parentIsRoot = data.Bones[record.Parent].Parent == SceneData::kNone;
      pose.Origin = parentIsRoot ? parent.Origin : parent.Tip;
      parentRotation = parent.Rotation;
    }
    pose.Rotation = parentRotation * RestRotation(record.RestTurn);
    const double angle = angleOf(i);
    // A zero angle would multiply by the identity; skipping it saves the sine, cosine and product
    // for spine bones and for the whole rest pose.
    if (angle != 0) {
      pose.Rotation = pose.Rotation * AboutX(angle);
    }
    pose.Tip = pose.Origin + Rotate(pose.Rotation, Vec3{0, BoneLength(data, record), 0});
  }
}

}  // namespace

WakeScene::WakeScene(std::shared_ptr<const SceneData> data) : data_(std::move(data)) {}

std::size_t WakeScene::BoneCount() const { return data_->Bones.size(); }

// The index isn't checked here or in the other queries by bone: i must be below BoneCount(). kNone
// has to become -1, or it would read as bone 4294967295.
std::int64_t WakeScene::Parent(std::size_t i) const {
  const std::uint32_t parent = data_->Bones[i].Parent;
  return parent == SceneData::kNone ? -1 : std::int64_t{parent};
}

Turn WakeScene::RestTurn(std::size_t i) const { return data_->Bones[i].RestTurn; }

SceneBone WakeScene::Bone(std::size_t i) const {
  // Every field set in one aggregate: no zeroing of the whole bone before filling it in.
  const BoneRecord& record = data_->Bones[i];
  const std::int64_t parent = Parent(i);
  const double length = BoneLength(*data_, record);
  if (record.Kind == BoneKind::Spine) {
    // For a spine bone Owner is the spine index: with FirstSpineBone 240, index 6 is number 246.
    // It is also returned as Link, because the record's own Link is 0.
    return {data_->FirstSpineBone + static_cast<std::int32_t>(record.Owner),
            record.Kind,
            parent,
            length,
            record.RestTurn,
            RestRotation(record.RestTurn),
            kSpineInfluence,
            -1,
            record.Owner};
  }
  return {data_->ThreadOf(record).BoneNumber(record.Link),
          record.Kind,
          parent,
          length,
          record.RestTurn,
          RestRotation(record.RestTurn),
          kThreadInfluence,
          record.Owner,
          record.Link};
}

BoneName WakeScene::Name(std::size_t i) const {
  const BoneRecord& record = data_->Bones[i];
  return record.Kind == BoneKind::Spine
             ? BoneName(BoneKind::Spine,
                        data_->FirstSpineBone + static_cast<std::int32_t>(record.Owner))
             : BoneName(BoneKind::Thread, data_->ThreadOf(record).BoneNumber(record.Link));
}

Vec3 WakeScene::Start(std::size_t i) const {
  const std::uint32_t parent = data_->Bones[i].Parent;
  // The same rule as in Pose: children of the root start at its origin, not at its tip. The two
  // must change together, or starts and poses disagree.
  if (parent == SceneData::kNone || data_->Bones[parent].Parent == SceneData::kNone) {
    return {};
  }
  return {0, BoneLength(*data_, data_->Bones[parent]), 0};
}

std::optional<std::size_t> WakeScene::FindBone(std::int32_t number) const {
  const std::int64_t spineIndex = std::int64_t{number} - data_->FirstSpineBone;
  if (spineIndex >= 0 && spineIndex < static_cast<std::int64_t>(data_->SpineStart.size())) {
    return data_->SpineStart[static_cast<std::size_t>(spineIndex)];
  }
  const std::optional<ThreadBone> bone = FindThreadBone(number);
  if (!bone.has_value() || data_->ThreadStart[bone->Thread] == SceneData::kNone) {
    return std::nullopt;
  }
  // A chain's bones lie one after another in Bones, so the link is simply added to the index of
  // the first.
  return std::size_t{data_->ThreadStart[bone->Thread]} + bone->Link;
}

std::optional<WakeScene::ThreadBone> WakeScene::FindThreadBone(std::int32_t number) const {
  const std::vector<Thread>& threads = *data_->Threads;
  // Keeps front() from being called on an empty array and perThread, the divisor below, from being
  // 0.
  if (threads.empty() || threads.front().BoneCount() == 0) {
    return std::nullopt;
  }
  // Thread bones are numbered in array order, the same count per thread.
  const std::int64_t offset = std::int64_t{number} - threads.front().BoneNumber(0);
  const auto perThread = static_cast<std::int64_t>(threads.front().BoneCount());
  // The sign is tested apart because division rounds toward zero: with 5 bones a thread, offset -3
  // would give thread 0. Offset 12 gives thread 2, link 2.
  if (offset < 0 || offset / perThread >= static_cast<std::int64_t>(threads.size())) {
    return std::nullopt;
  }
  return ThreadBone{static_cast<std::size_t>(offset / perThread),
                    static_cast<std::size_t>(offset % perThread)};
}

BoneKeys WakeScene::Keys(std::size_t i) const {
  const BoneRecord& record = data_->Bones[i];
  return record.Kind == BoneKind::Spine ? BoneKeys()
                                        : BoneKeys(data_->ThreadOf(record).TrackOf(record.Link));
}

bool WakeScene::HasTrack(std::size_t i) const {
  const BoneRecord& record = data_->Bones[i];
  return record.Kind == BoneKind::Thread && data_->ThreadOf(record).WaveRunning;
}

double WakeScene::AngleAt(std::size_t i, double frame) const { return Keys(i).AngleAt(frame); }

// Fills the caller's vector, so a loop over frames can reuse its storage; the overload below makes
// a new one for each call.
void WakeScene::WorldPose(double frame, std::vector<BonePose>& poses) const {
  Pose(
      *data_, [&](std::size_t i) { return Keys(i).AngleAt(frame); }, poses);
}

std::vector<BonePose> WakeScene::WorldPose(double frame) const {
  std::vector<BonePose> poses;
  WorldPose(frame, poses);
  return poses;
}

std::vector<BonePose> WakeScene::RestPose() const {
  std::vector<BonePose> poses;
  Pose(
      *data_, [](std::size_t) { return 0.0; }, poses);
  return poses;
}

const std::vector<Thread>& WakeScene::Threads() const { return *data_->Threads; }
std::span<const std::size_t> WakeScene::PlacedThreads() const { return data_->Placed; }
std::span<const std::size_t> WakeScene::UnplacedThreads() const { return data_->Unplaced; }

// Goes straight to the thread array and not through Bones, which is why it also serves threads
// without a place in the figure. Neither index is checked here.
BoneKeys WakeScene::ThreadKeys(std::size_t thread, std::size_t link) const {
  return BoneKeys((*data_->Threads)[thread].TrackOf(link));
}

WakeSurface WakeScene::Surface() const { return WakeSurface(data_); }

std::int32_t WakeScene::FrameCount() const { return data_->FrameCount; }
std::int32_t WakeScene::LoopPeriod() const {
  // The started threads come first; all of them share one period.
  for (const Thread& thread : *data_->Threads) {
    if (thread.WaveRunning) {
      return thread.LoopPeriod();
    }
  }
  return 0;
}
std::optional<std::int32_t> WakeScene::LastKeyFrame() const { return FindLastKey(*data_); }
std::int32_t WakeScene::SpineDivisions() const { return data_->SpineDivisions; }

WakeScene BuildScene(std::shared_ptr<const std::vector<Thread>> threads,
                     std::int32_t SpineDivisions, std::int32_t SpineLength,
                     std::int32_t FirstSpineBone, std::int32_t FrameCount) {
  auto data = std::make_shared<SceneData>();
  data->Threads = std::move(threads);
  data->SpineDivisions = SpineDivisions;
  data->SpineLength = SpineLength;
  data->FirstSpineBone = FirstSpineBone;
  data->FrameCount = FrameCount;
  // AddBones must come first: it fills Placed and ThreadStart, which AddRows reads. Both need
  // Threads and the spine values set above.
  AddBones(*data);
  AddRows(*data);
  return WakeScene(std::move(data));
}

WakeScene BuildScene(std::vector<Thread> threads, std::int32_t SpineDivisions,
                     std::int32_t SpineLength, std::int32_t FirstSpineBone,
                     std::int32_t FrameCount) {
  return BuildScene(std::make_shared<const std::vector<Thread>>(std::move(threads)), SpineDivisions,
                    SpineLength, FirstSpineBone, FrameCount);
}

WakeScene BorrowScene(const std::vector<Thread>& threads, std::int32_t SpineDivisions,
                      std::int32_t SpineLength, std::int32_t FirstSpineBone,
                      std::int32_t FrameCount) {
  // The deleter does nothing, so the shared pointer never frees the caller's vector.
  return BuildScene(std::shared_ptr<const std::vector<Thread>>(&threads, [](auto*) {}),
                    SpineDivisions, SpineLength, FirstSpineBone, FrameCount);
}

}  // namespace wakegen
