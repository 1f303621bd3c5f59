#include "gltf/SkinParts.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "output/WorkerThread.h"

namespace wakegen {

namespace {

// Sets the bounds of the part's vertices, as floats. Along a row the points' X grows (or
// shrinks) with the vertex and Y and Z stay, so a run of vertices within a row has its bounds
// at its two ends.
void Bound(const WakeSurface& surface, SkinPart& part) {
  part.Min.fill(std::numeric_limits<float>::max());
  part.Max.fill(std::numeric_limits<float>::lowest());
  const auto add = [&](std::int64_t v) {
    const Vec3 point = surface.Point(v);
    const std::array<float, 3> p = {static_cast<float>(point.X), static_cast<float>(point.Y),
                                    static_cast<float>(point.Z)};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      part.Min[axis] = std::min(part.Min[axis], p[axis]);
      part.Max[axis] = std::max(part.Max[axis], p[axis]);
    }
  };
  const std::int64_t rowLength = surface.RowLength();
  part.Vertices.ForEachRun([&](std::uint32_t first, std::uint32_t count) {
    const std::int64_t end = std::int64_t{first} + count;
    for (std::int64_t v = first; v < end;) {
      const std::int64_t rowEnd = std::min(end, (v / rowLength + 1) * rowLength);
      add(v);
      add(rowEnd - 1);
      v = rowEnd;
    }
  });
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
  RunBeside(runCount, [&](std::size_t run) {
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
  });
  return rowBones;
}

// The numbers of the current part, one bit each, with how many there are and the range they
// lie in; a range of numbers is marked, and the marks moved out, a word of bits at a time.
class MarkSet {
 public:
  explicit MarkSet(std::size_t size) : words_((size + kBits - 1) / kBits, 0) {}

  bool Has(std::size_t n) const { return (words_[n / kBits] >> (n % kBits) & 1U) != 0; }
  std::size_t Count() const { return count_; }

  // Marks `n`; false where it was marked already.
  bool Mark(std::size_t n) {
    Word& word = words_[n / kBits];
    const Word bit = Word{1} << (n % kBits);
    if ((word & bit) != 0) {
      return false;
    }
    word |= bit;
    Widen(n, n + 1);
    ++count_;
    return true;
  }
  // Marks `first` .. `end` - 1.
  void MarkRange(std::size_t first, std::size_t end) {
    if (first >= end) {
      return;
    }
    Widen(first, end);
    for (std::size_t n = first; n < end;) {
      const std::size_t bit = n % kBits;
      const std::size_t take = std::min(kBits - bit, end - n);
      const Word mask = (take == kBits ? ~Word{0} : ((Word{1} << take) - 1)) << bit;
      Word& word = words_[n / kBits];
      count_ += static_cast<std::size_t>(std::popcount(mask & ~word));
      word |= mask;
      n += take;
    }
  }
  // Moves the marks into `runs`, in ascending order, and takes them away.
  void MoveTo(NumberRuns& runs) {
    std::size_t n = count_ == 0 ? end_ : low_;
    while (n < end_) {
      // The next marked number, then the first unmarked one after it.
      n = Next(n, false);
      if (n >= end_) {
        break;
      }
      const std::size_t stop = std::min(end_, Next(n, true));
      runs.AddRun(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(stop - n));
      n = stop;
    }
    runs.Trim();
    for (std::size_t w = low_ / kBits; count_ != 0 && w * kBits < end_; ++w) {
      words_[w] = 0;
    }
    count_ = 0;
    low_ = end_ = 0;
  }

 private:
  using Word = std::uint64_t;
  static constexpr std::size_t kBits = 64;

  void Widen(std::size_t first, std::size_t end) {
    low_ = count_ == 0 ? first : std::min(low_, first);
    end_ = count_ == 0 ? end : std::max(end_, end);
  }
  // The first number from `n` on that is marked (`unmarked`: that is not), or the end of the
  // range where there is none.
  std::size_t Next(std::size_t n, bool unmarked) const {
    std::size_t w = n / kBits;
    Word word = (unmarked ? ~words_[w] : words_[w]) & (~Word{0} << (n % kBits));
    while (word == 0) {
      if (++w * kBits >= end_) {
        return end_;
      }
      word = unmarked ? ~words_[w] : words_[w];
    }
    return w * kBits + static_cast<std::size_t>(std::countr_zero(word));
  }

  std::vector<Word> words_;
  std::size_t count_ = 0;
  std::size_t low_ = 0;  // the marks lie in low_ .. end_ - 1
  std::size_t end_ = 0;
};

// Builds the parts one after the other; a vertex or bone marked is in the current part (the
// marks of a part are taken away when it is closed).
class Splitter {
 public:
  Splitter(const WakeSurface& surface, std::size_t boneCount, std::uint32_t jointLimit)
      : surface_(surface),
        limit_(jointLimit),
        quadCount_(surface.QuadCount()),
        vertices_(static_cast<std::size_t>(surface.VertexCount())),
        joints_(boneCount) {}

  // Whether quads whose vertices' weights name at most `bones` bones can all join the current
  // part: then no quad among them can bring it past the limit, whatever their order.
  bool Holds(std::size_t bones) const {
    return !parts_.empty() && joints_.Count() + bones <= limit_;
  }

  // Adds the quads from the current part's end to `end` - 1, which use exactly the vertices
  // `firstVertex` .. `endVertex` - 1, whose weights name the bones of `bones`, to the current
  // part, which Holds them.
  void AddWhole(std::int64_t end, std::int64_t firstVertex, std::int64_t endVertex,
                const std::array<const NumberRuns*, 2>& bones) {
    vertices_.MarkRange(static_cast<std::size_t>(firstVertex), static_cast<std::size_t>(endVertex));
    for (const NumberRuns* runs : bones) {
      runs->ForEachRun([&](std::uint32_t first, std::uint32_t count) {
        joints_.MarkRange(first, std::size_t{first} + count);
      });
    }
    parts_.back().QuadEnd = end;
  }

  // Adds the vertices of quad `quad`, or one vertex that no quad uses (quad < 0), starting a
  // new part first when they would bring the current one past the limit.
  void Add(const std::int64_t* vertices, std::size_t count, std::int64_t quad) {
    Unit unit(vertices, count);
    // The unit adds no more joints than its vertices name: short of the limit by that many,
    // the part need not count them.
    const bool mayOverflow = joints_.Count() + count * VertexWeights::kMax > limit_;
    if (parts_.empty() || (mayOverflow && NewJoints(unit) + joints_.Count() > limit_)) {
      Close();
      SkinPart& fresh = parts_.emplace_back();
      fresh.QuadBegin = fresh.QuadEnd = quad < 0 ? quadCount_ : quad;
    }
    SkinPart& part = parts_.back();
    for (std::size_t k = 0; k < count; ++k) {
      if (!vertices_.Mark(static_cast<std::size_t>(vertices[k]))) {
        continue;
      }
      const VertexBones& bones = unit.BonesOf(k, surface_);
      for (std::size_t w = 0; w < bones.Count; ++w) {
        joints_.Mark(static_cast<std::size_t>(bones.Bones[w]));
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

  // How many joints the unit's vertices would add to the current part.
  std::size_t NewJoints(Unit& unit) {
    // Only the first seenCount are read: left uninitialised, as this runs for every quad.
    std::array<std::int64_t, 4 * VertexWeights::kMax> seen;
    std::size_t seenCount = 0;
    for (std::size_t k = 0; k < unit.Count; ++k) {
      if (vertices_.Has(static_cast<std::size_t>(unit.Vertices[k]))) {
        continue;
      }
      const VertexBones& bones = unit.BonesOf(k, surface_);
      for (std::size_t w = 0; w < bones.Count; ++w) {
        const std::int64_t bone = bones.Bones[w];
        const auto seenEnd = seen.begin() + static_cast<std::ptrdiff_t>(seenCount);
        if (!joints_.Has(static_cast<std::size_t>(bone)) &&
            std::find(seen.begin(), seenEnd, bone) == seenEnd) {
          seen[seenCount++] = bone;
        }
      }
    }
    return seenCount;
  }

  void Close() {
    if (parts_.empty()) {
      return;
    }
    SkinPart& part = parts_.back();
    vertices_.MoveTo(part.Vertices);
    joints_.MoveTo(part.Joints);
    Bound(surface_, part);
  }

  const WakeSurface& surface_;
  std::size_t limit_;
  std::int64_t quadCount_;
  MarkSet vertices_;
  MarkSet joints_;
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
