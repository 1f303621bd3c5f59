#include "gltf/AnimationKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/RunError.h"
#include "output/StandardCompat.h"
#include "output/WorkerThread.h"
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

// Most bones repeat a bone seen shortly before (the other thread of the pair, the chains hung
// further along the spine), so the samplers last found are looked up first, in a table of kRecent.
struct RecentSampler {
  KeySignature Frames;
  KeySignature Angles;
  std::uint32_t Sampler = BoneSamplers::kNone;
};
constexpr std::size_t kRecent = 1024;

// The keys of a run of bones shared among themselves: each list of times, each list of
// rotations and each sampler once, in the order the run first has them, and each bone's sampler
// among them. Runs are shared beside each other, then joined in order, which gives every list
// the place it has when all the bones are shared in one run.
struct RunKeys {
  struct Example {
    KeySignature Signature;
    std::uint32_t Bone = 0;
  };
  // What the run's lists and tables take first, made here for the run's thread, so that the
  // thread needs no heap of its own (which the C library would keep to the end of the run).
  static constexpr std::size_t kRoomBytes = std::size_t{256} << 10;

  RunKeys(std::size_t first, std::size_t end)
      : First(first),
        End(end),
        Recent(kRecent),
        room_(compat::make_unique_for_overwrite<std::byte[]>(kRoomBytes)),
        memory_(std::make_unique<compat::pmr::monotonic_buffer_resource>(room_.get(), kRoomBytes)),
        Inputs(memory_.get()),
        Outputs(memory_.get()),
        Samplers(memory_.get()) {}
  compat::pmr::memory_resource* Memory() const { return memory_.get(); }

  std::size_t First = 0;    // the run's first bone
  std::size_t End = 0;      // past the run's last bone
  bool Overflowed = false;  // more samplers than 16 bits number, on a thread beside others
  std::vector<RecentSampler> Recent;

 private:
  std::unique_ptr<std::byte[]> room_;
  std::unique_ptr<compat::pmr::monotonic_buffer_resource> memory_;

 public:
  compat::pmr::vector<Example> Inputs;
  compat::pmr::vector<Example> Outputs;
  compat::pmr::vector<SharedKeys::Sampler> Samplers;  // counted from the run's own lists
  std::uint64_t Channels = 0;
  std::size_t FirstKeyedBone = 0;
};

// The keys of the run's bones shared among themselves.
// Each bone's sampler, counted from the run's own lists, goes into `samplerOf`, which the
// runs share: `alone`, the run widens its numbers where they need more than 16 bits; beside
// others it stops instead, Overflowed.
void ShareRun(const WakeScene& scene, RunKeys& run, BoneSamplers& samplerOf, bool alone) {
  const std::size_t first = run.First;
  const std::size_t end = run.End;
  using RunSignatures = compat::pmr::unordered_map<KeySignature, std::uint32_t, KeySignatureHash>;
  RunSignatures inputs(run.Memory());
  RunSignatures outputs(run.Memory());
  compat::pmr::unordered_map<std::uint64_t, std::uint32_t> samplers(run.Memory());
  const auto share = [](RunSignatures& known, compat::pmr::vector<RunKeys::Example>& examples,
                        const KeySignature& signature, std::size_t bone) {
    const auto [at, added] =
        known.try_emplace(signature, static_cast<std::uint32_t>(examples.size()));
    if (added) {
      examples.push_back({signature, static_cast<std::uint32_t>(bone)});
    }
    return at->second;
  };
  std::vector<RecentSampler>& recent = run.Recent;
  for (std::size_t i = first; i < end; ++i) {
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
    RecentSampler& slot =
        recent[(KeySignatureHash()(frames) ^ KeySignatureHash()(angles) * 31) % kRecent];
    if (slot.Sampler == BoneSamplers::kNone || !(slot.Frames == frames) ||
        !(slot.Angles == angles)) {
      const SharedKeys::Sampler sampler{share(inputs, run.Inputs, frames, i),
                                        share(outputs, run.Outputs, angles, i)};
      const auto [at, added] =
          samplers.try_emplace(std::uint64_t{sampler.Input} << 32 | sampler.Output,
                               static_cast<std::uint32_t>(run.Samplers.size()));
      if (added) {
        run.Samplers.push_back(sampler);
      }
      slot = {frames, angles, at->second};
    }
    if (alone) {
      samplerOf.Set(i, slot.Sampler);
    } else if (!samplerOf.SetNarrow(i, slot.Sampler)) {
      run.Overflowed = true;
      return;
    }
    if (run.Channels == 0) {
      run.FirstKeyedBone = i;
    }
    ++run.Channels;
  }
  std::vector<RecentSampler>().swap(run.Recent);
}

// Bones a run of the sharing takes at the least: fewer are not worth a thread.
constexpr std::size_t kLeastRunBones = 8192;

}  // namespace

SharedKeys ShareKeys(const WakeScene& scene, std::size_t threads) {
  const std::size_t bones = scene.BoneCount();
  const std::size_t runCount = std::max<std::size_t>(1, std::min(threads, bones / kLeastRunBones));
  const std::size_t runBones = (bones + runCount - 1) / runCount;
  SharedKeys shared;
  shared.SamplerOf = BoneSamplers(bones);
  std::vector<RunKeys> runs;
  runs.reserve(runCount);
  for (std::size_t r = 0; r < runCount; ++r) {
    runs.emplace_back(std::min(bones, r * runBones), std::min(bones, (r + 1) * runBones));
  }
  RunBeside(runCount,
            [&](std::size_t r) { ShareRun(scene, runs[r], shared.SamplerOf, runCount == 1); });
  for (const RunKeys& run : runs) {
    if (run.Overflowed) {
      // A run of more samplers than 16 bits number: shared again in one run, which widens.
      return ShareKeys(scene, 1);
    }
  }

  KnownSignatures inputs;
  KnownSignatures outputs;
  std::unordered_map<std::uint64_t, std::uint32_t> samplers;
  std::vector<std::uint32_t> inputOf;
  std::vector<std::uint32_t> outputOf;
  std::vector<std::uint32_t> samplerOf;
  for (const RunKeys& run : runs) {
    // A list's key count is the first word of its signature (below the rest turn, for angles).
    inputOf.clear();
    for (const RunKeys::Example& input : run.Inputs) {
      inputOf.push_back(Share(inputs, input.Signature, input.Bone, shared.InputBones,
                              static_cast<std::uint64_t>(input.Signature.Words[0]),
                              shared.InputKeys));
    }
    outputOf.clear();
    for (const RunKeys::Example& output : run.Outputs) {
      outputOf.push_back(Share(outputs, output.Signature, output.Bone, shared.OutputBones,
                               static_cast<std::uint64_t>(output.Signature.Words[0] >> 8),
                               shared.OutputKeys));
    }
    samplerOf.clear();
    for (const SharedKeys::Sampler& local : run.Samplers) {
      const SharedKeys::Sampler sampler{inputOf[local.Input], outputOf[local.Output]};
      const auto [at, added] =
          samplers.try_emplace(std::uint64_t{sampler.Input} << 32 | sampler.Output,
                               static_cast<std::uint32_t>(shared.Samplers.size()));
      if (added) {
        shared.Samplers.push_back(sampler);
      }
      samplerOf.push_back(at->second);
    }
    // One run's numbers are already the document's: its lists are the only ones.
    for (std::size_t b = run.First; runCount > 1 && b < run.End; ++b) {
      if (const std::uint32_t local = shared.SamplerOf[b]; local != BoneSamplers::kNone) {
        shared.SamplerOf.Set(b, samplerOf[local]);
      }
    }
    if (shared.Channels == 0) {
      shared.FirstKeyedBone = run.FirstKeyedBone;
    }
    shared.Channels += run.Channels;
  }
  return shared;
}

}  // namespace wakegen
