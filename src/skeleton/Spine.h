#pragma once

#include <cstdint>
#include <vector>

namespace wakegen {

class TextStream;
class Thread;

// Which bones the root bone's mesh binding names in its weight lines: every number from 0 up to
// the root's own (the document as it always was), or exactly the bones of the threads the
// figure holds (for a document that carries the mesh itself).
enum class MeshWeights { UpToRoot, PlacedThreadBones };

// The backbone of the wake; it writes the figure body, threads included.
class Spine {
 public:
  // Stores the last spine index and the length of every spine bone; no check, no output.
  void Init(std::int32_t Divisionz, std::int32_t Lengthz);
  // Writes the spine bones, the mesh binding on the root bone and, under each spine bone, the
  // chains of the threads attached to it; numbers the spine bones from BoneCounter on.
  void WriteOut(const std::vector<Thread>& Children, TextStream& out, std::int32_t& BoneCounter,
                MeshWeights weights = MeshWeights::UpToRoot) const;

 private:
  std::int32_t SpineDivisions = 0;
  std::int32_t SpineLength = 0;
};

// How many bones a spine with the last spine index lastSpineIndex has; none when it is negative.
constexpr std::int64_t SpineBoneCount(std::int32_t lastSpineIndex) {
  return lastSpineIndex < 0 ? 0 : std::int64_t{lastSpineIndex} + 1;
}

// Whether a thread attached to spine index AttachedTo hangs in a spine of lastSpineIndex + 1 bones.
constexpr bool IsPlaced(std::int32_t AttachedTo, std::int32_t lastSpineIndex) {
  return AttachedTo >= 0 && AttachedTo <= lastSpineIndex;
}

// The threads WriteOut places, in the order it writes them: by spine index, then by array index.
std::vector<std::size_t> PlacementOrder(const std::vector<Thread>& Children,
                                        std::int32_t lastSpineIndex);

}  // namespace wakegen
