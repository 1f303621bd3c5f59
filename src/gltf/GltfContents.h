#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "gltf/GltfPlan.h"
#include "scene/WakeScene.h"

namespace wakegen {

// The name of the document's animation: the sequence's, "WaveIHope", and for a loop
// "WaveIHope-loop", the ending by which Godot's importer makes a clip loop.
std::string_view AnimationName(const WakeScene& scene);

// The frame of the last key of the wake that the glTF document of `scene` holds (the keys that
// only hold a channel's value to the clip's end aside); none when no bone has a key.
std::optional<std::int32_t> LastDocumentKeyFrame(const WakeScene& scene);

// The length of the document's animation in seconds, as an engine plays it: the time of the
// last key of any channel, the held ones included; 0 without keys.
double ClipSeconds(const WakeScene& scene, std::int32_t framesPerSecond);

// What the glTF document of `scene` holds, found by the code that lays the document out.
struct GltfContents {
  std::int64_t Joints = 0;  // nodes that a skin names as a joint
  std::int64_t Skins = 0;
  std::optional<std::int32_t> LastKeyFrame;  // LastDocumentKeyFrame
  double ClipSeconds = 0;
};
// What the document of `plan` holds; `scene` is the wake planned.
GltfContents DescribeGltf(const WakeScene& scene, const GltfPlan& plan);

}  // namespace wakegen
