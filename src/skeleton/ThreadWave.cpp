#include <algorithm>
#include <cstdint>

#include "output/BoneNumbers.h"
#include "skeleton/Thread.h"

// The wave methods of Thread: a bump of five joint angles that moves one bone further from
// the spine at every step, leaving a key on every bone it covers.

namespace wakegen {

namespace {

constexpr std::int16_t kBump[kBumpLength] = {0, 20, -40, 20, 0};

}  // namespace

void Thread::StartWave() {
  StepFrames.clear();
  StepFrames.reserve(static_cast<std::size_t>(std::max(ChainDivisions, 0)));
  WaveFront = 0;
  WaveRunning = true;
}

void Thread::RunWave(std::int32_t ThisFrame, std::int32_t Speed) {
  if (std::int64_t{ThisFrame} - LastRunFrame < Speed) {
    return;
  }
  // The step puts the bump on bones WaveFront to WaveFront + 4; the last bone of the chain
  // (index ChainDivisions) never gets a key, so a step past it leaves nothing to write.
  if (WaveFront < ChainDivisions) {
    StepFrames.push_back(ThisFrame);
  }
  if (WaveFront < kLargestNumber) {
    ++WaveFront;
  }
  LastRunFrame = ThisFrame;
}

Thread::StepRange Thread::KeyStepsOf(std::size_t i) const {
  // Step s had the wave front at bone s, so bone i got the bump's angle i - s from each of the
  // steps i - 4 to i that were taken; the last bone of the chain gets none.
  const auto bone = static_cast<std::int64_t>(i);
  const auto steps = static_cast<std::int64_t>(StepFrames.size());
  return {std::max<std::int64_t>(bone - (kBumpLength - 1), 0),
          bone < ChainDivisions ? std::min(bone, steps - 1) : -1};
}

Track Thread::TrackOf(std::size_t i) const {
  Track track;
  const StepRange steps = KeyStepsOf(i);
  for (std::int64_t s = steps.First; s <= steps.Last; ++s) {
    track.Frames[track.Count] = StepFrames[static_cast<std::size_t>(s)];
    track.Angles[track.Count] = kBump[static_cast<std::int64_t>(i) - s];
    ++track.Count;
  }
  return track;
}

}  // namespace wakegen
