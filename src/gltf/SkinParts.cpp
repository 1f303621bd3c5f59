#include "gltf/SkinParts.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace wakegen {

namespace {

// Sets the bounds of the part's vertices, as floats.
void Bound(const WakeSurface& surface, SkinPart& part) {
  part.Min.fill(std::numeric_limits<float>::max());
  part.Max.fill(std::numeric_limits<float>::lowest());
  for (std::uint32_t v : part.Vertices) {
    const Vec3 point = surface.Point(v);
    const std::array<float, 3> p = {static_cast<float>(point.X), static_cast<float>(point.Y),
                                    static_cast<float>(point.Z)};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      part.Min[axis] = std::min(part.Min[axis], p[axis]);
      part.Max[axis] = std::max(part.Max[axis], p[axis]);
    }
  }
}

// Builds the parts one after the other; a vertex or bone marked is in the current part (the
// marks of a part are taken away when it is closed, so one bit each is enough).
class Splitter {
 public:
  Splitter(const WakeSurface& surface, std::size_t boneCount, std::uint32_t jointLimit)
      : surface_(surface),
        limit_(jointLimit),
        quadCount_(surface.QuadCount()),
        vertexIn_(static_cast<std::size_t>(surface.VertexCount()), false),
        boneIn_(boneCount, false) {}

  // Adds the vertices of quad `quad`, or one vertex that no quad uses (quad < 0), starting a
  // new part first when they would bring the current one past the limit.
  void Add(const std::int64_t* vertices, std::size_t count, std::int64_t quad) {
    Unit unit(vertices, count);
    if (parts_.empty() || NewJoints(unit) + joints_.Count > limit_) {
      Close();
      SkinPart& fresh = parts_.emplace_back();
      fresh.QuadBegin = fresh.QuadEnd = quad < 0 ? quadCount_ : quad;
    }
    SkinPart& part = parts_.back();
    for (std::size_t k = 0; k < count; ++k) {
      const auto v = static_cast<std::size_t>(vertices[k]);
      if (vertexIn_[v]) {
        continue;
      }
      vertexIn_[v] = true;
      vertices_.Mark(v);
      const VertexWeights& weights = unit.WeightsOf(k, surface_);
      for (std::size_t w = 0; w < weights.Count; ++w) {
        const auto bone = static_cast<std::size_t>(weights.Bones[w].Bone);
        if (!boneIn_[bone]) {
          boneIn_[bone] = true;
          joints_.Mark(bone);
        }
      }
    }
    if (quad >= 0) {
      part.QuadEnd = quad + 1;
    }
  }

  std::vector<SkinPart> Finish() {
    Close();
    return std::move(parts_);
  }

 private:
  // The vertices added together, with their weights computed once, when first needed (held
  // as optionals, so that a unit costs no clearing of weights it never computes).
  struct Unit {
    Unit(const std::int64_t* vertices, std::size_t count) : Vertices(vertices), Count(count) {}
    const std::int64_t* Vertices;
    std::size_t Count;
    std::array<std::optional<VertexWeights>, 4> Weights;
    const VertexWeights& WeightsOf(std::size_t k, const WakeSurface& surface) {
      if (!Weights[k].has_value()) {
        Weights[k] = surface.Weights(Vertices[k]);
      }
      return *Weights[k];
    }
  };

  // How many joints the unit's vertices would add to the current part.
  std::size_t NewJoints(Unit& unit) const {
    // Only the first seenCount are read: left uninitialised, as this runs for every quad.
    std::array<std::int64_t, 4 * VertexWeights::kMax> seen;
    std::size_t seenCount = 0;
    for (std::size_t k = 0; k < unit.Count; ++k) {
      if (vertexIn_[static_cast<std::size_t>(unit.Vertices[k])]) {
        continue;
      }
      const VertexWeights& weights = unit.WeightsOf(k, surface_);
      for (std::size_t w = 0; w < weights.Count; ++w) {
        const std::int64_t bone = weights.Bones[w].Bone;
        const auto seenEnd = seen.begin() + static_cast<std::ptrdiff_t>(seenCount);
        if (!boneIn_[static_cast<std::size_t>(bone)] &&
            std::find(seen.begin(), seenEnd, bone) == seenEnd) {
          seen[seenCount++] = bone;
        }
      }
    }
    return seenCount;
  }

  // The numbers marked in the current part: how many, and the range they lie in.
  struct Marked {
    std::size_t Count = 0;
    std::size_t Low = 0;
    std::size_t High = 0;
    void Mark(std::size_t n) {
      Low = Count == 0 ? n : std::min(Low, n);
      High = Count == 0 ? n : std::max(High, n);
      ++Count;
    }
    // Moves the marks into `runs`, in ascending order, and takes them away.
    void MoveTo(std::vector<bool>& marks, NumberRuns& runs) {
      for (std::size_t n = Low; Count != 0 && n <= High; ++n) {
        if (marks[n]) {
          marks[n] = false;
          runs.Add(static_cast<std::uint32_t>(n));
        }
      }
      runs.Trim();
      *this = {};
    }
  };

  void Close() {
    if (parts_.empty()) {
      return;
    }
    SkinPart& part = parts_.back();
    vertices_.MoveTo(vertexIn_, part.Vertices);
    joints_.MoveTo(boneIn_, part.Joints);
    Bound(surface_, part);
  }

  const WakeSurface& surface_;
  std::size_t limit_;
  std::int64_t quadCount_;
  std::vector<bool> vertexIn_;
  std::vector<bool> boneIn_;
  Marked vertices_;
  Marked joints_;
  std::vector<SkinPart> parts_;
};

}  // namespace

std::vector<SkinPart> SplitIntoSkins(const WakeSurface& surface, std::size_t boneCount,
                                     std::uint32_t jointLimit) {
  const std::int64_t vertexCount = surface.VertexCount();
  const std::int64_t quadCount = surface.QuadCount();
  if (vertexCount == 0) {
    return {};
  }
  if (boneCount <= jointLimit) {
    // One skin holds every bone, so that the whole figure is one armature wherever it is read.
    SkinPart whole;
    whole.QuadEnd = quadCount;
    whole.Vertices.AddRun(0, static_cast<std::uint32_t>(vertexCount));
    whole.Joints.AddRun(0, static_cast<std::uint32_t>(boneCount));
    Bound(surface, whole);
    return {std::move(whole)};
  }
  Splitter splitter(surface, boneCount, jointLimit);
  std::vector<bool> inQuad(static_cast<std::size_t>(vertexCount), false);
  for (std::int64_t q = 0; q < quadCount; ++q) {
    const std::array<std::int64_t, 4> quad = surface.Quad(q);
    for (std::int64_t v : quad) {
      inQuad[static_cast<std::size_t>(v)] = true;
    }
    splitter.Add(quad.data(), quad.size(), q);
  }
  for (std::int64_t v = 0; v < vertexCount; ++v) {
    if (!inQuad[static_cast<std::size_t>(v)]) {
      splitter.Add(&v, 1, -1);
    }
  }
  return splitter.Finish();
}

std::array<float, VertexWeights::kMax> FloatWeights(const VertexWeights& weights) {
  std::array<float, VertexWeights::kMax> result{};
  float rest = 1;
  for (std::size_t k = weights.Count; k-- > 1;) {
    result[k] = static_cast<float>(weights.Bones[k].Weight);
    rest -= result[k];
  }
  result[0] = rest;
  return result;
}

}  // namespace wakegen
