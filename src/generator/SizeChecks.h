#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "an8/Figure.h"
#include "animation/FrameLoop.h"
#include "output/DocumentFormat.h"
#include "output/MemoryLimit.h"
#include "skeleton/Spine.h"

namespace wakegen {

class Thread;

// The fewest bytes the figure body and the tracks of these threads can take, for a check of
// the room on the disk before they are written; BoneCounter is the root bone's number, and the
// first `startedThreads` threads are those whose waves the frames start.
double LeastDocumentBytes(const std::vector<Thread>& Threads, std::int32_t SpineDivisions,
                          std::int32_t BoneCounter, std::int64_t startedThreads,
                          MeshWeights weights = MeshWeights::UpToRoot);

// About how many bytes the figure body and the tracks will take, for showing the progress of
// the writing: LeastDocumentBytes with the keys the waves of `schedule` set and the longer
// numbers added. Known before the frames run.
double ExpectedDocumentBytes(const std::vector<Thread>& Threads, std::int32_t SpineDivisions,
                             std::int32_t BoneCounter, std::int32_t FrameCount,
                             const WaveSchedule& schedule,
                             MeshWeights weights = MeshWeights::UpToRoot);

// Bytes the skeleton of a run takes in memory: `threads` chains of `bonesPerThread` bones each.
// Computed in floating point so that absurd sizes stay comparable instead of wrapping.
double EstimateSkeletonBytes(std::int64_t threads, std::int64_t bonesPerThread);

// The most memory a run writing `format` takes for that skeleton: the skeleton with every bone
// reached by its wave, and for glTF the scene (the bones of the threads the spine places and
// the `spineBones`), the skins and the animation's keys made from it; for an .an8 document with
// the `mesh`, the scene of the bones the spine places, which the surface is made from.
// bench/memory.sh measures it against the peak of real runs.
double EstimateRunBytes(std::int64_t threads, std::int64_t bonesPerThread, DocumentFormat format,
                        std::int64_t spineBones = 0, bool mesh = false);

// Fails the run as too large when a run writing `format` would not fit into the budget.
// `leastChain`: the chain size is not known yet and `bonesPerThread` is only the smallest it
// can be, so the message does not state it.
void CheckSkeletonFits(std::int64_t threads, std::int64_t bonesPerThread, const MemoryLimit& budget,
                       bool leastChain = false, DocumentFormat format = DocumentFormat::An8,
                       std::int64_t spineBones = 0, bool mesh = false);

// Fails the run as too large when the .glb of `threads` chains of `bonesPerThread` bones on
// `spineBones` spine bones would pass the format's 4 GB whatever the rest of it holds: before
// the frames run and the model is built. Other formats pass.
void CheckGltfSize(std::int64_t threads, std::int64_t bonesPerThread, std::int64_t spineBones,
                   DocumentFormat format);

// Fails the run as an overflow when numbering `bones` more bones from `BoneCounter` on would run
// the counter past the largest 32-bit number.
void CheckBoneNumbers(std::int32_t BoneCounter, std::int64_t bones);

}  // namespace wakegen
