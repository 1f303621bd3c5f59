#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "skeleton/Track.h"

namespace wakegen {

// The bump of a wave covers this many bones; each step keys every one of them on the chain.
inline constexpr int kBumpLength = 5;

// How many bones a chain of Divisions divisions has.
constexpr std::int64_t ChainBoneCount(std::int32_t Divisions) {
  return std::int64_t{Divisions} + 1;
}

// One side chain of the wake: its bones and the wave that runs along them.
class Thread {
 public:
  std::int32_t AttachedTo = 0;  // spine index of the bone this chain hangs under
  bool WaveRunning = false;

  // Sizes the chain to Divisions + 1 bones of Length and numbers them from BoneCounter on;
  // Divisions is never negative (the run checks the field first). Speed has no effect on the chain;
  // the wave gets its speed from the frame loop.
  void Init(std::int32_t Divisions, std::int32_t Length, std::int32_t Speed,
            std::int32_t& BoneCounter);

  // Starts the wave: opens every bone's track and puts the bump at the chain's first bone.
  // With a Period (frames, at least the wave's run, see LeastLoopPeriod), the wave is one of an
  // endless train, one each Period: its steps' frames are taken around the period, the first
  // step comes at the next RunWave, and the tracks hold one period of the train.
  void StartWave(std::int32_t Period = 0);
  // One frame of a running wave: a step when Speed frames have passed since the last one
  // (counted around the period of a looped wave).
  void RunWave(std::int32_t ThisFrame, std::int32_t Speed);

  std::int32_t Divisions() const { return ChainDivisions; }
  // The length of every bone of the chain.
  std::int32_t Length() const { return BoneLength; }
  // Bones of the chain (Divisions() + 1 once Init ran).
  std::size_t BoneCount() const { return BoneNumbers.size(); }
  std::int32_t BoneNumber(std::size_t i) const { return BoneNumbers[i]; }
  // The keys bone i has collected so far, made from the wave's steps. A looped wave's keys lie
  // in 0 to the period, in order, with keys at 0 and at the period of equal value where the
  // bump crosses the period's end, so that the pose at the period equals the pose at 0.
  Track TrackOf(std::size_t i) const;
  // The period of a looped wave; 0 when the wave runs once.
  std::int32_t LoopPeriod() const { return WavePeriod; }
  std::int32_t FirstBone() const { return BoneNumbers.empty() ? 0 : BoneNumbers.front(); }
  // The bump has left the chain: further steps add no keys.
  bool WavePassed() const { return WaveFront >= ChainDivisions; }

 private:
  std::int32_t WaveFront = 0;  // chain bone that gets the bump's first angle at the next step
  std::int32_t ChainDivisions = 0;
  std::int32_t BoneLength = 0;
  // The frame of every step that set keys, in order. Step s puts the bump on bones s to s + 4,
  // so these frames are all the keys of the chain's tracks: nothing is kept per key.
  std::vector<std::int32_t> StepFrames;
  std::vector<std::int32_t> BoneNumbers;
  std::int32_t LastRunFrame = 0;
  std::int32_t WavePeriod = 0;
  bool Stepped = false;  // a looped wave has taken its first step

  // The steps that put keys on bone i, first to last; none when First > Last.
  struct StepRange {
    std::int64_t First;
    std::int64_t Last;
  };
  StepRange KeyStepsOf(std::size_t i) const;
  Track LoopedTrackOf(std::size_t i) const;
};

// The keys one thread gets from its first `steps` wave steps down a chain of `keyedBones` bones
// that take keys (the chain's last bone never has one): step j keys the bones j to
// j + kBumpLength - 1 of them.
std::int64_t KeysOfSteps(std::int64_t steps, std::int64_t keyedBones);

// The shortest period a loop of waves down chains of Divisions divisions, stepping every
// max(Speed, 1) frames, may have: a wave's run from its start to its last step, so that a
// chain never holds two waves.
std::int64_t LeastLoopPeriod(std::int32_t Divisions, std::int32_t Speed);

}  // namespace wakegen
