#pragma once

#include <cstdint>
#include <vector>

namespace wakegen {

class Spine;
class TextStream;
class Thread;

// Which bones the root bone's mesh binding names in its weight lines: every number from 0 up to
// the root's own (the document as it always was), or exactly the bones of the threads the
// figure holds (for a document that carries the mesh itself).
enum class MeshWeights { UpToRoot, PlacedThreadBones };

// Writes the figure-open line, which leaves the figure's brace open.
void WriteFigureOpen(TextStream& out);

// Writes the chain's nested bone blocks; OtherDir turns the first bone to the other side.
void WriteThread(const Thread& thread, bool OtherDir, TextStream& out);

// Writes the figure body: the spine bones, the mesh binding on the root bone and, under each
// spine bone, the chains of the threads attached to it, down to the line that closes the figure.
// Numbers the spine bones from BoneCounter on.
void WriteOut(const Spine& spine, const std::vector<Thread>& Children, TextStream& out,
              std::int32_t& BoneCounter, MeshWeights weights = MeshWeights::UpToRoot);

}  // namespace wakegen
