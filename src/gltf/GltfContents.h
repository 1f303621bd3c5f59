#pragma once

#include <cstdint>
#include <optional>

#include "scene/BoneKeys.h"
#include "scene/WakeScene.h"

namespace wakegen {

// The time of a key in seconds, as the document stores it.
float KeyTime(std::int32_t frame, std::int32_t framesPerSecond);

// Whether a channel with `keys` (at least one) gets one more key at the clip's end, the frame
// count, holding its value there, so that the clip lasts the frames asked for.
bool HeldToTheEnd(const BoneKeys& keys, std::int32_t FrameCount);
// The frame of such a channel's last key in the document: the held one's, or its own last.
std::int32_t ChannelEndFrame(const BoneKeys& keys, std::int32_t FrameCount);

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
// `jointLimit` and `framesPerSecond` as the document's GltfSettings give them.
GltfContents DescribeGltf(const WakeScene& scene, std::uint32_t jointLimit,
                          std::int32_t framesPerSecond);

}  // namespace wakegen
