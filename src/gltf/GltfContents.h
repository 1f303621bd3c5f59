#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "scene/BoneKeys.h"
#include "scene/WakeScene.h"

namespace wakegen {

// The time of a key in seconds, as the document stores it.
float KeyTime(std::int32_t frame, std::int32_t framesPerSecond);

// The keys of one channel as the document holds them: the bone's own keys (at least one) and,
// where the last of them lies before the clip's end (the frame count), one more there holding
// the last value, so that the clip lasts the frames asked for. The times, the rotations, the
// accessors' counts and bounds, the keys' sharing and the summary all read a channel's keys
// from here, so that its times and its values always come in the same number.
class ChannelKeys {
 public:
  ChannelKeys(const BoneKeys& keys, std::int32_t FrameCount)
      : keys_(keys), frameCount_(FrameCount), held_(keys[keys.size() - 1].Frame < FrameCount) {}

  std::size_t size() const { return keys_.size() + (held_ ? 1 : 0); }
  AngleKey operator[](std::size_t k) const {
    return k < keys_.size() ? keys_[k] : AngleKey{frameCount_, keys_[keys_.size() - 1].Degrees};
  }
  // Whether the channel has the key at the clip's end that only holds its last value.
  bool HeldToTheEnd() const { return held_; }
  std::int32_t FirstFrame() const { return keys_[0].Frame; }
  std::int32_t EndFrame() const { return held_ ? frameCount_ : keys_[keys_.size() - 1].Frame; }
  std::int32_t FrameCount() const { return frameCount_; }

 private:
  BoneKeys keys_;
  std::int32_t frameCount_;
  bool held_;
};

// Fails the run as too large where two keys of `keys` fall on the same key time at
// `framesPerSecond` (a float keeps about seven digits): an engine needs the times to increase.
void CheckKeyTimesIncrease(const ChannelKeys& keys, std::int32_t framesPerSecond);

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
// `jointLimit` and `framesPerSecond` as the document's GltfSettings give them.
GltfContents DescribeGltf(const WakeScene& scene, std::uint32_t jointLimit,
                          std::int32_t framesPerSecond);

}  // namespace wakegen
