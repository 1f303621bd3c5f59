#include "scene/WakeSurface.h"

#include <algorithm>
#include <cmath>

#include "scene/SceneData.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

// The weight one capsule pair gives a point at `distance` from the axis, at `t` (0..1) along it.
double CapsuleWeight(const Capsules& c, double t, double distance) {
  const double inner = c.In0 + t * (c.In1 - c.In0);
  const double outer = c.Out0 + t * (c.Out1 - c.Out0);
  if (distance <= inner) {
    return 1;
  }
  if (distance >= outer) {
    return 0;
  }
  return (outer - distance) / (outer - inner);
}

// Whether CapsuleWeight gives the point a weight above 0, without dividing.
bool Reaches(const Capsules& c, double t, double distance) {
  return distance <= c.In0 + t * (c.In1 - c.In0) || distance < c.Out0 + t * (c.Out1 - c.Out0);
}

// Keeps the kMax largest weights, largest first; ties go to the lower bone index.
void Keep(VertexWeights& weights, BoneWeight candidate) {
  auto& bones = weights.Bones;
  const auto before = [](const BoneWeight& a, const BoneWeight& b) {
    return a.Weight > b.Weight || (a.Weight == b.Weight && a.Bone < b.Bone);
  };
  if (weights.Count == VertexWeights::kMax) {
    if (!before(candidate, bones[VertexWeights::kMax - 1])) {
      return;
    }
    --weights.Count;
  }
  std::size_t k = weights.Count++;
  for (; k > 0 && before(candidate, bones[k - 1]); --k) {
    bones[k] = bones[k - 1];
  }
  bones[k] = candidate;
}

}  // namespace

WakeSurface::WakeSurface(std::shared_ptr<const SceneData> data) : data_(std::move(data)) {}

const std::vector<SurfaceRow>& WakeSurface::Rows() const { return data_->Rows; }
std::int64_t WakeSurface::RowLength() const { return data_->RowLength; }

std::int64_t WakeSurface::VertexCount() const {
  return static_cast<std::int64_t>(data_->Rows.size()) * data_->RowLength;
}

std::int64_t WakeSurface::QuadCount() const {
  return static_cast<std::int64_t>(data_->JoinedRows.size()) * (data_->RowLength - 1);
}

Vec3 WakeSurface::Point(std::int64_t v) const {
  const SurfaceRow& row = data_->Rows[static_cast<std::size_t>(v / data_->RowLength)];
  const std::int64_t j = v % data_->RowLength;
  const double length = (*data_->Threads)[static_cast<std::size_t>(row.Thread)].Length();
  // + 0.0 turns -0 into 0.
  return {row.Side * (static_cast<double>(j) * length) + 0.0, data_->RowHeight(row.SpineIndex), 0};
}

std::array<std::int64_t, 4> WakeSurface::Quad(std::int64_t q) const {
  const std::int64_t perPair = data_->RowLength - 1;
  const std::int64_t r = data_->JoinedRows[static_cast<std::size_t>(q / perPair)];
  const std::int64_t a = r * data_->RowLength + q % perPair;
  const std::int64_t b = a + data_->RowLength;
  // Counter-clockwise seen from +Z when the next row lies further up the spine.
  if (data_->Rows[static_cast<std::size_t>(r)].Side > 0) {
    return {a, a + 1, b + 1, b};
  }
  return {a, b, b + 1, a + 1};
}

namespace {

// Calls visit(bone, t, distance) for every thread bone whose capsules may reach the rest point
// `point` of vertex `v`: `t` (0..1) is the place along the bone's capsules nearest the point,
// `distance` the point's distance from it. The bones of each row come in order.
template <typename Visit>
void VisitNearBones(const SceneData& data, std::int64_t v, const Vec3& point, const Visit& visit) {
  const Capsules& c = kThreadInfluence;
  const double reach = kThreadReach;
  const SceneData::RowWindow near = data.NearRows[static_cast<std::size_t>(v / data.RowLength)];
  for (std::size_t n = near.First; n < near.End; ++n) {
    const SurfaceRow& row = data.Rows[static_cast<std::size_t>(data.RowsByHeight[n])];
    const double height = data.RowHeight(row.SpineIndex);
    const Thread& thread = (*data.Threads)[static_cast<std::size_t>(row.Thread)];
    const double length = thread.Length();
    const auto last = static_cast<std::int64_t>(thread.BoneCount()) - 1;
    // Along the row, the point lies `along` bone lengths from the spine; only the bones whose
    // capsules come within `reach` of that place can reach it.
    std::int64_t first = 0;
    // Bones of length 0 all lie at the row's start and weigh alike, so only the first four of
    // them can be kept (ties go to the lower index).
    std::int64_t end = std::min<std::int64_t>(last, VertexWeights::kMax - 1);
    if (length != 0) {
      const double along = row.Side * point.X / length;
      const double spread = reach / std::abs(length);
      first = std::max<std::int64_t>(
          0, static_cast<std::int64_t>(std::floor(along - std::max(c.C0, c.C1) - spread)));
      end = std::min<std::int64_t>(
          last, static_cast<std::int64_t>(std::ceil(along - std::min(c.C0, c.C1) + spread)));
    }
    for (std::int64_t k = first; k <= end; ++k) {
      // The capsules' axis, in the rest plane along the row.
      const double x0 = row.Side * (static_cast<double>(k) + c.C0) * length;
      const double x1 = row.Side * (static_cast<double>(k) + c.C1) * length;
      const double span = x1 - x0;
      const double t = span == 0 ? 0 : std::clamp((point.X - x0) / span, 0.0, 1.0);
      // The distance to the axis point (x0 + t × span, height, 0), in the plane: both lie at
      // Z = 0, and adding the zero Z term would not change the sum.
      const double dx = point.X - (x0 + t * span);
      const double dy = point.Y - height;
      visit(row.FirstBone + k, t, std::sqrt(dx * dx + dy * dy));
    }
  }
}

// The bone of a vertex no capsule reaches: the vertex lies on its own thread, at the start of
// bone j (the tip is on the last bone), which is therefore a nearest bone.
std::int64_t NearestBone(const SceneData& data, std::int64_t v) {
  const SurfaceRow& row = data.Rows[static_cast<std::size_t>(v / data.RowLength)];
  return row.FirstBone + std::min(v % data.RowLength, data.RowLength - 2);
}

}  // namespace

std::int64_t WakeSurface::JoinedRow(std::int64_t pair) const {
  return data_->JoinedRows[static_cast<std::size_t>(pair)];
}

VertexWeights WakeSurface::Weights(std::int64_t v) const {
  const SceneData& data = *data_;
  VertexWeights weights;
  VisitNearBones(data, v, Point(v), [&](std::int64_t bone, double t, double distance) {
    const double weight = CapsuleWeight(kThreadInfluence, t, distance);
    if (weight > 0) {
      Keep(weights, {bone, weight});
    }
  });
  if (weights.Count == 0) {
    weights.Bones[0] = {NearestBone(data, v), 1};
    weights.Count = 1;
    return weights;
  }
  double kept = 0;
  for (std::size_t k = 0; k < weights.Count; ++k) {
    kept += weights.Bones[k].Weight;
  }
  for (std::size_t k = 0; k < weights.Count; ++k) {
    weights.Bones[k].Weight /= kept;
  }
  return weights;
}

VertexBones WakeSurface::WeightingBones(std::int64_t v) const {
  const SceneData& data = *data_;
  VertexBones bones;
  bool more = false;
  VisitNearBones(data, v, Point(v), [&](std::int64_t bone, double t, double distance) {
    if (Reaches(kThreadInfluence, t, distance)) {
      if (bones.Count == VertexWeights::kMax) {
        more = true;
      } else {
        bones.Bones[bones.Count++] = bone;
      }
    }
  });
  if (more) {
    // Only the weights tell which four are kept.
    const VertexWeights weights = Weights(v);
    bones.Count = weights.Count;
    for (std::size_t k = 0; k < weights.Count; ++k) {
      bones.Bones[k] = weights.Bones[k].Bone;
    }
  } else if (bones.Count == 0) {
    bones.Bones[0] = NearestBone(data, v);
    bones.Count = 1;
  }
  return bones;
}

}  // namespace wakegen
