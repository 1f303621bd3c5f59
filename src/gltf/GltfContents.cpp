/*
 * Gathers the figures that describe a planned document: its joints and skins from the plan's
 * parts, its last key and length from the scene's keys. DescribeGltf joins them, walking the bones
 * once for the last key's frame and once for the channels' end.
 */
#include "gltf/GltfContents.h"

#include <algorithm>
#include <vector>

#include "gltf/SkinParts.h"

namespace wakegen {

std::string_view AnimationName(const WakeScene& scene) {
  return scene.LoopPeriod() != 0 ? "WaveIHope-loop" : "WaveIHope";
}

std::optional<std::int32_t> LastDocumentKeyFrame(const WakeScene& scene) {
  std::optional<std::int32_t> last;
  for (std::size_t bone = 0; bone < scene.BoneCount(); ++bone) {
    const BoneKeys keys = scene.Keys(bone);
    if (keys.size() != 0) {
      // Starting from this bone's own frame, not from 0, keeps the result right if all frames are
      // negative.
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
  // KeyTime also makes the key times in the binary data, so this length matches the stored float.
  return end.has_value() ? static_cast<double>(KeyTime(*end, framesPerSecond)) : 0;
}

GltfContents DescribeGltf(const WakeScene& scene, const GltfPlan& plan) {
  GltfContents contents;
  const std::vector<SkinPart>& parts = plan.Parts;
  contents.Skins = static_cast<std::int64_t>(parts.size());
  if (parts.size() == 1) {
    contents.Joints = static_cast<std::int64_t>(parts.front().Joints.size());
  } else {
    // A bone two skins name is one node.
    std::vector<bool> joint(scene.BoneCount(), false);
    // Flags count a shared bone once: skins with joints {0, 1, 2} and {2, 3} give 4, not 5.
    for (const SkinPart& part : parts) {
      for (const std::uint32_t bone : part.Joints) {
        joint[bone] = true;
      }
    }
    contents.Joints = std::count(joint.begin(), joint.end(), true);
  }
  contents.LastKeyFrame = LastDocumentKeyFrame(scene);
  contents.ClipSeconds = ClipSeconds(scene, plan.Settings.FramesPerSecond);
  return contents;
}

}  // namespace wakegen
