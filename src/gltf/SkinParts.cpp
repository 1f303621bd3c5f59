#include "gltf/SkinParts.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "output/WorkerThread.h"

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

// Fewer vertices than this a thread would cost more than it saves.
constexpr std::size_t kLeastRunVertices = 16384;

// The bones the weights of each row's vertices name, a set a row: a row's vertices are weighted
// by its own thread's bones and those of the rows beside it, long runs. Rows are independent,
// so they are found beside each other on up to `threads` more threads.
std::vector<NumberRuns> FindRowBones(const WakeSurface& surface, std::size_t threads) {
  const std::size_t rows = surface.Rows().size();
  const std::int64_t rowLength = surface.RowLength();
  std::vector<NumberRuns> rowBones(rows);
  const auto vertices = static_cast<std::size_t>(surface.VertexCount());
  const std::size_t runCount =
      std::max<std::size_t>(1, std::min({threads + 1, rows, vertices / kLeastRunVertices}));
  const std::size_t runRows = (rows + runCount - 1) / runCount;
  std::vector<std::exception_ptr> failures(runCount);
  const auto find = [&](std::size_t run) {
    try {
      std::vector<std::uint32_t> bones;
      for (std::size_t r = run * runRows; r < std::min(rows, (run + 1) * runRows); ++r) {
        bones.clear();
        const auto first = static_cast<std::int64_t>(r) * rowLength;
        for (std::int64_t v = first; v < first + rowLength; ++v) {
          const VertexBones found = surface.WeightingBones(v);
          for (std::size_t k = 0; k < found.Count; ++k) {
            bones.push_back(static_cast<std::uint32_t>(found.Bones[k]));
          }
        }
        std::sort(bones.begin(), bones.end());
        bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
        for (const std::uint32_t bone : bones) {
          rowBones[r].Add(bone);
        }
        rowBones[r].Trim();
      }
    } catch (...) {
      failures[run] = std::current_exception();
    }
  };
  {
    // The first run here, the others beside it; those no thread could be had for here, too.
    const std::vector<WorkerThread> workers =
        StartWorkers(runCount - 1, [&](std::size_t t) { find(t + 1); });
    for (std::size_t t = workers.size(); t < runCount - 1; ++t) {
      find(t + 1);
    }
    find(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure != nullptr) {
      std::rethrow_exception(failure);
    }
  }
  return rowBones;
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

  // Whether quads whose vertices' weights name at most `bones` bones can all join the current
  // part: then no quad among them can bring it past the limit, whatever their order.
  bool Holds(std::size_t bones) const { return !parts_.empty() && joints_.Count + bones <= limit_; }

  // Adds the quads from the current part's end to `end` - 1, which use exactly the vertices
  // `firstVertex` .. `endVertex` - 1, whose weights name the bones of `bones`, to the current
  // part, which Holds them.
  void AddWhole(std::int64_t end, std::int64_t firstVertex, std::int64_t endVertex,
                const std::array<const NumberRuns*, 2>& bones) {
    for (auto v = static_cast<std::size_t>(firstVertex); v < static_cast<std::size_t>(endVertex);
         ++v) {
      if (!vertexIn_[v]) {
        vertexIn_[v] = true;
        vertices_.Mark(v);
      }
    }
    for (const NumberRuns* runs : bones) {
      for (const std::uint32_t bone : *runs) {
        MarkJoint(bone);
      }
    }
    parts_.back().QuadEnd = end;
  }

  // Adds the vertices of quad `quad`, or one vertex that no quad uses (quad < 0), starting a
  // new part first when they would bring the current one past the limit.
  void Add(const std::int64_t* vertices, std::size_t count, std::int64_t quad) {
    Unit unit(vertices, count);
    // The unit adds no more joints than its vertices name: short of the limit by that many,
    // the part need not count them.
    const bool mayOverflow = joints_.Count + count * VertexWeights::kMax > limit_;
    if (parts_.empty() || (mayOverflow && NewJoints(unit) + joints_.Count > limit_)) {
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
      const VertexBones& bones = unit.BonesOf(k, surface_);
      for (std::size_t w = 0; w < bones.Count; ++w) {
        MarkJoint(static_cast<std::size_t>(bones.Bones[w]));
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
  // The vertices added together, with their weights' bones looked up once, when first needed
  // (marked in a bit each, so that a unit, made for every quad, costs no clearing of bones it
  // never looks up).
  struct Unit {
    Unit(const std::int64_t* vertices, std::size_t count) : Vertices(vertices), Count(count) {}
    const std::int64_t* Vertices;
    std::size_t Count;
    unsigned LookedUp = 0;
    std::array<VertexBones, 4> Bones;
    const VertexBones& BonesOf(std::size_t k, const WakeSurface& surface) {
      if ((LookedUp >> k & 1U) == 0) {
        Bones[k] = surface.WeightingBones(Vertices[k]);
        LookedUp |= 1U << k;
      }
      return Bones[k];
    }
  };

  void MarkJoint(std::size_t bone) {
    if (!boneIn_[bone]) {
      boneIn_[bone] = true;
      joints_.Mark(bone);
    }
  }

  // How many joints the unit's vertices would add to the current part.
  std::size_t NewJoints(Unit& unit) {
    // Only the first seenCount are read: left uninitialised, as this runs for every quad.
    std::array<std::int64_t, 4 * VertexWeights::kMax> seen;
    std::size_t seenCount = 0;
    for (std::size_t k = 0; k < unit.Count; ++k) {
      if (vertexIn_[static_cast<std::size_t>(unit.Vertices[k])]) {
        continue;
      }
      const VertexBones& bones = unit.BonesOf(k, surface_);
      for (std::size_t w = 0; w < bones.Count; ++w) {
        const std::int64_t bone = bones.Bones[w];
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
                                     std::uint32_t jointLimit, std::size_t threads) {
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
  const std::vector<NumberRuns> rowBones = FindRowBones(surface, threads);
  Splitter splitter(surface, boneCount, jointLimit);
  std::vector<bool> inQuad(static_cast<std::size_t>(vertexCount), false);
  // The quads a pair of rows at a time: a pair whose rows' bones all fit the current part joins
  // it whole; the pair that brings it near the limit goes a quad at a time.
  const std::int64_t rowLength = surface.RowLength();
  const std::int64_t perPair = rowLength - 1;
  for (std::int64_t q = 0; q < quadCount;) {
    const std::int64_t row = surface.JoinedRow(q / perPair);
    const std::int64_t end = q + perPair;
    const std::int64_t firstVertex = row * rowLength;
    const std::int64_t endVertex = firstVertex + 2 * rowLength;
    for (std::int64_t v = firstVertex; v < endVertex; ++v) {
      inQuad[static_cast<std::size_t>(v)] = true;
    }
    const NumberRuns& below = rowBones[static_cast<std::size_t>(row)];
    const NumberRuns& above = rowBones[static_cast<std::size_t>(row) + 1];
    if (splitter.Holds(below.size() + above.size())) {
      splitter.AddWhole(end, firstVertex, endVertex, {&below, &above});
      q = end;
      continue;
    }
    for (; q < end; ++q) {
      const std::array<std::int64_t, 4> quad = surface.Quad(q);
      splitter.Add(quad.data(), quad.size(), q);
    }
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
