#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// `number` in decimal with its digits grouped by threes, `separator` between the groups:
// "1 000 000".
std::string GroupedDigits(std::uint64_t number, std::string_view separator);

// What a preview says instead of drawing a wake of more than kMaxModelBones bones, the same in
// the window and the page: "Too large to draw: 1 234 567 bones (the preview draws wakes of up
// to 1 000 000)." with the digits grouped by `separator`.
std::string TooLargeToDrawText(std::uint64_t bones, std::string_view separator);

// How a drawing of a large wake is thinned out, the same in the window and the page: the spine is
// drawn whole, and of the threads one pair in ThinningStep, so that about `mostThreadBones`
// thread bones are drawn; by pairs, so that both sides stay in the drawing.
std::size_t ThinningStep(const WakeScene& scene, std::size_t mostThreadBones);
constexpr bool ChainDrawn(std::size_t thread, std::size_t step) { return thread / 2 % step == 0; }

// Where a drawing puts a bone: with the spine, or with the chains turned to -X or to +X.
enum class DrawnWith { Spine, MinusX, PlusX };

// Calls draw(i, DrawnWith) for every bone i of `scene` that a drawing thinned by `step`
// (ThinningStep) shows, in the scene's order: the window's preview and the page's alike.
template <typename Draw>
void ForEachDrawnBone(const WakeScene& scene, std::size_t step, Draw draw) {
  bool drawChain = true;
  DrawnWith side = DrawnWith::MinusX;
  for (std::size_t i = 0; i < scene.BoneCount(); ++i) {
    const SceneBone bone = scene.Bone(i);
    if (bone.Kind == BoneKind::Spine) {
      draw(i, DrawnWith::Spine);
      continue;
    }
    if (bone.RestTurn != Turn::None) {  // a chain's first bone
      drawChain = ChainDrawn(static_cast<std::size_t>(bone.Thread), step);
      side = bone.RestTurn == Turn::TowardMinusX ? DrawnWith::MinusX : DrawnWith::PlusX;
    }
    if (drawChain) {
      draw(i, side);
    }
  }
}

}  // namespace wakegen
