#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "output/BoneNumbers.h"
#include "skeleton/Thread.h"

// The wave methods of Thread: a bump of five joint angles that moves one bone further from
// the spine at every step, leaving a key on every bone it covers.

namespace wakegen {

namespace {

constexpr std::int16_t kBump[kBumpLength] = {0, 20, -40, 20, 0};

// numerator / denominator (> 0), rounded to the nearest whole number, halves away from zero.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t magnitude = (2 * std::abs(numerator) + denominator) / (2 * denominator);
  return numerator < 0 ? -magnitude : magnitude;
}

}  // namespace

std::int64_t KeysOfSteps(std::int64_t steps, std::int64_t keyedBones) {
  const std::int64_t wholeBumps = std::max<std::int64_t>(keyedBones - (kBumpLength - 1), 0);
  if (steps <= wholeBumps) {
    return kBumpLength * steps;
  }
  // From step wholeBumps on, the bump runs off the chain's end: one key fewer at each step.
  const std::int64_t first = keyedBones - wholeBumps;
  const std::int64_t last = keyedBones - (steps - 1);
  return kBumpLength * wholeBumps + (first + last) * (steps - wholeBumps) / 2;
}

std::int64_t LeastLoopPeriod(std::int32_t Divisions, std::int32_t Speed) {
  const std::int64_t interval = std::max<std::int64_t>(Speed, 1);
  return 1 + std::max<std::int64_t>(std::int64_t{Divisions} - 1, 0) * interval;
}

void Thread::StartWave(std::int32_t Period) {
  StepFrames.clear();
  StepFrames.reserve(static_cast<std::size_t>(std::max(ChainDivisions, 0)));
  WaveFront = 0;
  WaveRunning = true;
  WavePeriod = std::max(Period, 0);
  Stepped = false;
}

void Thread::RunWave(std::int32_t ThisFrame, std::int32_t Speed) {
  if (WavePeriod > 0) {
    // Frames are counted around the period; the first step is never held back.
    std::int64_t passed = (std::int64_t{ThisFrame} - LastRunFrame) % WavePeriod;
    passed += passed < 0 ? WavePeriod : 0;
    if (Stepped && passed < Speed) {
      return;
    }
    Stepped = true;
  } else if (std::int64_t{ThisFrame} - LastRunFrame < Speed) {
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
  if (WavePeriod > 0) {
    return LoopedTrackOf(i);
  }
  Track track;
  const StepRange steps = KeyStepsOf(i);
  for (std::int64_t s = steps.First; s <= steps.Last; ++s) {
    track.Frames[track.Count] = StepFrames[static_cast<std::size_t>(s)];
    track.Angles[track.Count] = kBump[static_cast<std::int64_t>(i) - s] * kAngleSteps;
    ++track.Count;
  }
  return track;
}

Track Thread::LoopedTrackOf(std::size_t i) const {
  Track track;
  const StepRange steps = KeyStepsOf(i);
  if (steps.First > steps.Last) {
    return track;
  }
  // The wave's keys on this bone span less than a period; taken around it, those after the
  // period's end come first.
  std::int64_t wrap = steps.First;
  for (std::int64_t s = steps.First + 1; s <= steps.Last; ++s) {
    if (StepFrames[static_cast<std::size_t>(s)] < StepFrames[static_cast<std::size_t>(s - 1)]) {
      wrap = s;
      break;
    }
  }
  const std::int64_t count = steps.Last - steps.First + 1;
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t s = wrap + k <= steps.Last ? wrap + k : wrap + k - count;
    track.Frames[track.Count] = StepFrames[static_cast<std::size_t>(s)];
    track.Angles[track.Count] = kBump[static_cast<std::int64_t>(i) - s] * kAngleSteps;
    ++track.Count;
  }
  const std::int32_t firstAngle = track.Angles[0];
  const std::int32_t lastAngle = track.Angles[track.Count - 1U];
  if (firstAngle == lastAngle) {
    return track;  // the angle holds across the period's end
  }
  // Across the period's end the angle runs from the last key to the first key of the next
  // period; the value it has at the end is put at both ends, so the loop has no seam.
  const std::int64_t lastFrame = track.Frames[track.Count - 1U];
  const std::int64_t firstFrame = track.Frames[0];
  const std::int64_t toEnd = WavePeriod - lastFrame;
  const auto seam = static_cast<std::int32_t>(
      lastAngle +
      RoundedQuotient(std::int64_t{firstAngle - lastAngle} * toEnd, toEnd + firstFrame));
  if (firstFrame != 0) {
    std::copy_backward(track.Frames.begin(), track.Frames.begin() + track.Count,
                       track.Frames.begin() + track.Count + 1);
    std::copy_backward(track.Angles.begin(), track.Angles.begin() + track.Count,
                       track.Angles.begin() + track.Count + 1);
    track.Frames[0] = 0;
    track.Angles[0] = seam;
    ++track.Count;
  }
  track.Frames[track.Count] = WavePeriod;
  track.Angles[track.Count] = seam;
  ++track.Count;
  return track;
}

}  // namespace wakegen
