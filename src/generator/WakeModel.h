#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "scene/WakeScene.h"

namespace wakegen {

struct RunRequest;

// The summary line names the threads left out, and the window's preview draws, for wakes of up to
// this many bones: their models are built as the fields change.
inline constexpr std::uint64_t kMaxModelBones = 1'000'000;

// The model of the wake a run of the request would make, built by the run's own steps
// (ReadFields, BuildThreads, RunFrames) without a prompt, a file or a bone number
// taken; BoneCounter is where the run would start numbering. The frame loop runs over
// FrameCount frames, or when none is given up to the frame of the last key any wave sets (0 when
// none does), so every key is in the model. When the settings ask for a loop, FrameCount is its
// period, by default the least one (LeastLoopPeriod). Fails as the run would (RunError) on bad
// texts.
WakeScene BuildWakeModel(const RunRequest& request, std::int32_t BoneCounter,
                         std::optional<std::int32_t> FrameCount = std::nullopt);

// How a drawing of a large wake is thinned out, the same in the window and the page: the spine is
// drawn whole, and of the threads one pair in ThinningStep, so that about `mostThreadBones`
// thread bones are drawn; by pairs, so that both sides stay in the drawing.
std::size_t ThinningStep(const WakeScene& scene, std::size_t mostThreadBones);
constexpr bool ChainDrawn(std::size_t thread, std::size_t step) { return thread / 2 % step == 0; }

}  // namespace wakegen
