#include <cstdint>

#include "document/BoneNumbers.h"
#include "document/TextStream.h"
#include "skeleton/Thread.h"

// The wave methods of Thread: a bump of five joint angles that moves one bone further from
// the spine at every step, leaving a key on every bone it covers.

namespace wakegen {

namespace {

constexpr int kBumpLength = 5;
constexpr double kBump[kBumpLength] = {0, 20, -40, 20, 0};

}  // namespace

void Thread::StartWave() {
  for (std::size_t i = 0; i < KeyAngles.size(); ++i) {
    KeyAngles[i] = 0;
    Tracks[i] = Track{};
  }
  WaveFront = 0;
  WaveRunning = true;
}

void Thread::RunWave(std::int32_t ThisFrame, std::int32_t Speed) {
  if (std::int64_t{ThisFrame} - LastRunFrame < Speed) {
    return;
  }
  // The last bone of the chain (index ChainDivisions) never gets a key.
  const std::int64_t front = WaveFront;
  for (int k = 0; k < kBumpLength; ++k) {
    if (front + k < ChainDivisions) {
      KeyAngles[static_cast<std::size_t>(front + k)] = kBump[k];
    }
  }
  for (std::int64_t i = front; i < front + kBumpLength; ++i) {
    if (i < ChainDivisions && Tracks[static_cast<std::size_t>(i)].Count < Track::kMaxKeys) {
      Track& track = Tracks[static_cast<std::size_t>(i)];
      track.Frames[track.Count] = ThisFrame;
      track.Angles[track.Count] = static_cast<std::int16_t>(KeyAngles[static_cast<std::size_t>(i)]);
      ++track.Count;
    }
  }
  if (WaveFront < kLargestNumber) {
    ++WaveFront;
  }
  LastRunFrame = ThisFrame;
}

std::int64_t Thread::KeyCount() const {
  std::int64_t keys = 0;
  for (const Track& track : Tracks) {
    keys += track.Count;
  }
  return keys;
}

void Thread::WriteAnim(TextStream& out) {
  for (std::size_t i = 0; i < Tracks.size(); ++i) {
    out.Write("jointangle { \" bone ", BoneNumbers[i], "\" \"X\" track {");
    const Track& track = Tracks[i];
    for (std::size_t k = 0; k < track.Count; ++k) {
      out.Write(" floatkey { ", track.Frames[k], " ", track.Angles[k], " \"?\"}");
    }
    out.WriteLine("}}");
  }
}

}  // namespace wakegen
