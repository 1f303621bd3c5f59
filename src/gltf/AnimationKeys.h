#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gltf/BoneSamplers.h"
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
  // The channel of bone `bone` of `scene` (which has one).
  ChannelKeys(const WakeScene& scene, std::size_t bone)
      : ChannelKeys(scene.Keys(bone), scene.FrameCount()) {}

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

// The animation's keys as the document shares them: bones with the same key frames share one
// times accessor, bones with the same rest turn and angles one rotations accessor, and channels
// with both the same one sampler (the two threads of a pair, and every chain's bones after the
// first, repeat each other's keys).
struct SharedKeys {
  struct Sampler {
    std::uint32_t Input, Output;  // counted from the first times and rotations accessors
  };
  BoneSamplers SamplerOf;  // each bone's sampler, or none: no channel
  std::vector<Sampler> Samplers;
  std::vector<std::uint32_t> InputBones;   // a bone whose key frames each times accessor holds
  std::vector<std::uint32_t> OutputBones;  // a bone whose rotations each rotations accessor holds
  std::uint64_t Channels = 0;
  std::size_t FirstKeyedBone = 0;  // the bone of the first channel
  std::uint64_t InputKeys = 0;     // values in all times accessors
  std::uint64_t OutputKeys = 0;    // values in all rotations accessors

  bool Keyed(std::size_t bone) const { return SamplerOf[bone] != BoneSamplers::kNone; }
};

// The channels of `scene`'s bones (a bone has one when the sequence writes its track and the
// track holds keys), shared.
SharedKeys ShareKeys(const WakeScene& scene);

// Fails the run as CheckKeyTimesIncrease does where a list of times of `keys` cannot keep its
// keys apart at `framesPerSecond`.
void CheckKeyTimesIncrease(const WakeScene& scene, const SharedKeys& keys,
                           std::int32_t framesPerSecond);

}  // namespace wakegen
