#include "gltf/AnimationKeys.h"

#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "output/RunError.h"
#include "skeleton/Thread.h"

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

void CheckKeyTimesIncrease(const WakeScene& scene, const SharedKeys& keys,
                           std::int32_t framesPerSecond) {
  // Each list of times is written from the bone that first had it.
  for (const std::uint32_t bone : keys.InputBones) {
    CheckKeyTimesIncrease(ChannelKeys(scene, bone), framesPerSecond);
  }
}

namespace {

// A channel's key frames, or its rest turn with its angles, as one comparable word list: the
// count of its keys in the document, then each key's (the one at the clip's end included).
struct KeySignature {
  std::array<std::int32_t, Track::kMaxKeys + 2> Words{};
  bool operator==(const KeySignature&) const = default;
};
struct KeySignatureHash {
  std::size_t operator()(const KeySignature& signature) const {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::int32_t word : signature.Words) {
      hash = (hash ^ static_cast<std::uint32_t>(word)) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
  }
};
using KnownSignatures = std::unordered_map<KeySignature, std::uint32_t, KeySignatureHash>;

// The index `signature` has in `known`, added with `bone` as its example when it is new.
std::uint32_t Share(KnownSignatures& known, const KeySignature& signature, std::size_t bone,
                    std::vector<std::uint32_t>& bones, std::uint64_t keys, std::uint64_t& total) {
  const auto [at, added] = known.try_emplace(signature, static_cast<std::uint32_t>(bones.size()));
  if (added) {
    bones.push_back(static_cast<std::uint32_t>(bone));
    total += keys;
  }
  return at->second;
}

}  // namespace

SharedKeys ShareKeys(const WakeScene& scene) {
  const std::size_t bones = scene.BoneCount();
  SharedKeys shared;
  shared.SamplerOf = BoneSamplers(bones);
  KnownSignatures inputs;
  KnownSignatures outputs;
  std::unordered_map<std::uint64_t, std::uint32_t> samplers;
  // Most bones repeat a bone seen shortly before (the other thread of the pair, the chains
  // hung further along the spine), so the samplers last found are looked up first.
  struct Recent {
    KeySignature Frames;
    KeySignature Angles;
    std::uint32_t Sampler = BoneSamplers::kNone;
  };
  constexpr std::size_t kRecent = 1024;
  std::vector<Recent> recent(kRecent);
  for (std::size_t i = 0; i < bones; ++i) {
    if (!scene.HasTrack(i)) {
      continue;
    }
    const BoneKeys track = scene.Keys(i);
    if (track.empty()) {
      continue;
    }
    // The signatures hold the channel's keys as the document does, the one held to the clip's
    // end included: a bone whose last key lies on the last frame has one key fewer than a bone
    // with the same angles whose last key lies before it, so the two never share values.
    const ChannelKeys keys(track, scene.FrameCount());
    KeySignature frames;
    KeySignature angles;
    frames.Words[0] = static_cast<std::int32_t>(keys.size());
    angles.Words[0] =
        static_cast<std::int32_t>(keys.size()) << 8 | static_cast<std::int32_t>(scene.RestTurn(i));
    for (std::size_t k = 0; k < keys.size(); ++k) {
      frames.Words[k + 1] = keys[k].Frame;
      angles.Words[k + 1] = static_cast<std::int32_t>(std::lround(keys[k].Degrees * kAngleSteps));
    }
    Recent& slot = recent[(KeySignatureHash()(frames) ^ KeySignatureHash()(angles) * 31) % kRecent];
    if (slot.Sampler == BoneSamplers::kNone || !(slot.Frames == frames) ||
        !(slot.Angles == angles)) {
      const std::size_t count = keys.size();
      const SharedKeys::Sampler sampler{
          Share(inputs, frames, i, shared.InputBones, count, shared.InputKeys),
          Share(outputs, angles, i, shared.OutputBones, count, shared.OutputKeys)};
      const auto [at, added] =
          samplers.try_emplace(std::uint64_t{sampler.Input} << 32 | sampler.Output,
                               static_cast<std::uint32_t>(shared.Samplers.size()));
      if (added) {
        shared.Samplers.push_back(sampler);
      }
      slot = {frames, angles, at->second};
    }
    shared.SamplerOf.Set(i, slot.Sampler);
    if (shared.Channels == 0) {
      shared.FirstKeyedBone = i;
    }
    ++shared.Channels;
  }
  return shared;
}

}  // namespace wakegen
