#include "gltf/GltfContents.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gltf/SkinParts.h"
#include "output/RunError.h"

namespace wakegen {

float KeyTime(std::int32_t frame, std::int32_t framesPerSecond) {
  return static_cast<float>(static_cast<double>(frame) / framesPerSecond);
}

void CheckKeyTimesIncrease(const ChannelKeys& keys, std::int32_t framesPerSecond) {
  for (std::size_t k = 1; k < keys.size(); ++k) {
    const std::int32_t before = keys[k - 1].Frame;
    const std::int32_t after = keys[k].Frame;
    if (KeyTime(before, framesPerSecond) >= KeyTime(after, framesPerSecond)) {
      throw RunError(ErrorKind::TooLarge,
                     "a frame count of " + std::to_string(keys.FrameCount()) +
                         " is too large for a glTF document at " + std::to_string(framesPerSecond) +
                         " fps: its key times cannot tell frame " + std::to_string(before) +
                         " from frame " + std::to_string(after));
    }
  }
}

std::string_view AnimationName(const WakeScene& scene) {
  return scene.LoopPeriod() != 0 ? "WaveIHope-loop" : "WaveIHope";
}

std::optional<std::int32_t> LastDocumentKeyFrame(const WakeScene& scene) {
  std::optional<std::int32_t> last;
  for (std::size_t bone = 0; bone < scene.BoneCount(); ++bone) {
    const BoneKeys keys = scene.Keys(bone);
    if (keys.size() != 0) {
      last = std::max(last.value_or(keys[keys.size() - 1].Frame), keys[keys.size() - 1].Frame);
    }
  }
  return last;
}

double ClipSeconds(const WakeScene& scene, std::int32_t framesPerSecond) {
  std::optional<std::int32_t> end;
  for (std::size_t bone = 0; bone < scene.BoneCount(); ++bone) {
    const BoneKeys keys = scene.Keys(bone);
    if (keys.size() != 0) {
      const std::int32_t channelEnd = ChannelKeys(keys, scene.FrameCount()).EndFrame();
      end = std::max(end.value_or(channelEnd), channelEnd);
    }
  }
  return end.has_value() ? static_cast<double>(KeyTime(*end, framesPerSecond)) : 0;
}

GltfContents DescribeGltf(const WakeScene& scene, std::uint32_t jointLimit,
                          std::int32_t framesPerSecond) {
  GltfContents contents;
  const std::size_t bones = scene.BoneCount();
  const WakeSurface surface = scene.Surface();
  // The document's own split; a bone two skins name is one node.
  const std::vector<SkinPart> parts = surface.VertexCount() > 0
                                          ? SplitIntoSkins(surface, bones, jointLimit)
                                          : std::vector<SkinPart>{};
  contents.Skins = static_cast<std::int64_t>(parts.size());
  if (parts.size() == 1) {
    contents.Joints = static_cast<std::int64_t>(parts.front().Joints.size());
  } else {
    std::vector<bool> joint(bones, false);
    for (const SkinPart& part : parts) {
      for (const std::uint32_t bone : part.Joints) {
        joint[bone] = true;
      }
    }
    contents.Joints = std::count(joint.begin(), joint.end(), true);
  }
  contents.LastKeyFrame = LastDocumentKeyFrame(scene);
  contents.ClipSeconds = ClipSeconds(scene, framesPerSecond);
  return contents;
}

}  // namespace wakegen
