#include "gltf/SkinParts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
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

// The bones each vertex's weights name, which is all the split needs of them: found ahead of
// it on other threads, a window of blocks of vertices at a time, so that the split itself only
// reads them. A vertex outside the window (behind what was let go, or too far ahead) has its
// bones found where it is asked for.
class BonesAhead {
 public:
  // Left uninitialised where it is only declared: a quad's unit holds four, cleared by none.
  struct Bones {
    std::array<std::uint32_t, VertexWeights::kMax> Bone;
    std::uint32_t Count;
  };

  BonesAhead(const WakeSurface& surface, std::size_t threads)
      : surface_(surface),
        blocks_(static_cast<std::size_t>((surface.VertexCount() + kBlock - 1) / kBlock)) {
    if (threads == 0) {
      return;
    }
    slots_.resize(2 * threads + 2);
    for (Slot& slot : slots_) {
      slot.Known.resize(kBlock);
    }
    // Fewer threads: the blocks are taken by those there are, or found here.
    workers_ = StartWorkers(threads, [this](std::size_t) { Work(); });
  }
  BonesAhead(const BonesAhead&) = delete;
  BonesAhead& operator=(const BonesAhead&) = delete;
  ~BonesAhead() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    workers_.clear();
  }

  Bones Of(std::int64_t v) {
    const auto block = static_cast<std::size_t>(v / kBlock);
    if (workers_.empty() || block < letGo_ || block >= letGo_ + slots_.size()) {
      return Find(v);
    }
    Slot& slot = slots_[block % slots_.size()];
    if (slot.Seen != block) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slot.Block == block || failed_; });
      if (slot.Block != block) {
        return Find(v);
      }
      slot.Seen = block;
    }
    return slot.Known[static_cast<std::size_t>(v % kBlock)];
  }

  // No vertex before `v` is asked for from the window again: its blocks' slots may be reused.
  void LetGo(std::int64_t v) {
    const auto block = static_cast<std::size_t>(v / kBlock);
    if (workers_.empty() || block <= letGo_) {
      return;
    }
    {
      std::lock_guard lock(mutex_);
      letGo_ = block;
    }
    changed_.notify_all();
  }

 private:
  static constexpr std::int64_t kBlock = 4096;
  static constexpr std::size_t kNoBlock = std::numeric_limits<std::size_t>::max();
  struct Slot {
    std::vector<Bones> Known;      // the bones of the block's vertices
    std::size_t Block = kNoBlock;  // the block held, once found (under the lock)
    bool Busy = false;             // a worker is finding its block (under the lock)
    std::size_t Seen = kNoBlock;   // the block the split has seen found (the split's own)
  };

  Bones Find(std::int64_t v) const {
    const VertexWeights weights = surface_.Weights(v);
    Bones bones{};
    bones.Count = static_cast<std::uint32_t>(weights.Count);
    for (std::size_t w = 0; w < weights.Count; ++w) {
      bones.Bone[w] = static_cast<std::uint32_t>(weights.Bones[w].Bone);
    }
    return bones;
  }

  void Work() {
    try {
      for (;;) {
        std::size_t block = 0;
        {
          std::unique_lock lock(mutex_);
          // A slot is filled again once its block is let go and no worker is still finding it.
          changed_.wait(lock, [&] {
            return stop_ || next_ >= blocks_ ||
                   (next_ < letGo_ + slots_.size() && !slots_[next_ % slots_.size()].Busy);
          });
          if (stop_ || next_ >= blocks_) {
            return;
          }
          block = next_++;
          // A block let go before it was taken is not needed any more.
          if (block < letGo_) {
            continue;
          }
          slots_[block % slots_.size()].Busy = true;
        }
        Slot& slot = slots_[block % slots_.size()];
        const std::int64_t first = static_cast<std::int64_t>(block) * kBlock;
        const std::int64_t end = std::min(surface_.VertexCount(), first + kBlock);
        for (std::int64_t v = first; v < end; ++v) {
          slot.Known[static_cast<std::size_t>(v - first)] = Find(v);
        }
        {
          std::lock_guard lock(mutex_);
          slot.Block = block;
          slot.Busy = false;
        }
        changed_.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        failed_ = true;
      }
      changed_.notify_all();
    }
  }

  const WakeSurface& surface_;
  std::size_t blocks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  // A slot was filled or let go, a worker failed, or the work stops.
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next block a worker takes
  std::size_t letGo_ = 0;  // blocks before this one are not needed
  bool stop_ = false;
  bool failed_ = false;
  std::vector<WorkerThread> workers_;  // last: they stop before the rest goes
};

// Builds the parts one after the other; a vertex or bone marked is in the current part (the
// marks of a part are taken away when it is closed, so one bit each is enough).
class Splitter {
 public:
  Splitter(const WakeSurface& surface, std::size_t boneCount, std::uint32_t jointLimit,
           std::size_t threads)
      : surface_(surface),
        ahead_(surface, threads),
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
      const BonesAhead::Bones& bones = unit.BonesOf(k, ahead_);
      for (std::size_t w = 0; w < bones.Count; ++w) {
        const std::size_t bone = bones.Bone[w];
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

  // No vertex before `v` is added again.
  void Passed(std::int64_t v) { ahead_.LetGo(v); }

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
    std::array<BonesAhead::Bones, 4> Bones;
    const BonesAhead::Bones& BonesOf(std::size_t k, BonesAhead& ahead) {
      if ((LookedUp >> k & 1U) == 0) {
        Bones[k] = ahead.Of(Vertices[k]);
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
      if (vertexIn_[static_cast<std::size_t>(unit.Vertices[k])]) {
        continue;
      }
      const BonesAhead::Bones& bones = unit.BonesOf(k, ahead_);
      for (std::size_t w = 0; w < bones.Count; ++w) {
        const std::int64_t bone = bones.Bone[w];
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
  BonesAhead ahead_;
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
  Splitter splitter(surface, boneCount, jointLimit, threads);
  std::vector<bool> inQuad(static_cast<std::size_t>(vertexCount), false);
  for (std::int64_t q = 0; q < quadCount; ++q) {
    const std::array<std::int64_t, 4> quad = surface.Quad(q);
    for (std::int64_t v : quad) {
      inQuad[static_cast<std::size_t>(v)] = true;
    }
    splitter.Add(quad.data(), quad.size(), q);
    // The quads run up the rows, each quad's first corner its lowest vertex.
    splitter.Passed(quad[0]);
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
