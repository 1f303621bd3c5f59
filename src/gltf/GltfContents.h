#pragma once

#include <cstdint>
#include <optional>

#include "gltf/GltfDocument.h"
#include "scene/WakeScene.h"

namespace wakegen {

// The time of a key in seconds, as the document stores it.
float KeyTime(std::int32_t frame, std::int32_t framesPerSecond);

// The frame of the last key the glTF document of `scene` holds; none when no bone has a key.
std::optional<std::int32_t> LastDocumentKeyFrame(const WakeScene& scene);

// The length of the document's animation in seconds, as an engine plays it: the time of the
// document's last key; 0 without keys.
double ClipSeconds(const WakeScene& scene, std::int32_t framesPerSecond);

// What the glTF document of `scene` holds, found by the code that lays the document out.
struct GltfContents {
  std::int64_t Joints = 0;  // nodes that a skin names as a joint
  std::int64_t Skins = 0;
  std::optional<std::int32_t> LastKeyFrame;  // LastDocumentKeyFrame
  double ClipSeconds = 0;
};
GltfContents DescribeGltf(const WakeScene& scene, const GltfSettings& settings);

}  // namespace wakegen
