#include <cstdint>

#include "document/TextStream.h"
#include "skeleton/Thread.h"

// The wave methods of Thread: a bump of five joint angles that moves one bone further from
// the spine at every step, leaving a key on every bone it covers.

namespace wakegen {

namespace {

constexpr int kBumpLength = 5;
constexpr double kBump[kBumpLength] = {0, 20, -40, 20, 0};

// Writes the end of a key after its frame: the angle and the closing text. The bump's angles
// are copied as ready-made text, since the keys hold most of the document's numbers; any
// other angle is rendered like every number.
void PutKeyEnd(TextStream& out, std::int16_t angle) {
  switch (angle) {
    case 0:
      out.Put(" 0 \"?\"}");
      break;
    case 20:
      out.Put(" 20 \"?\"}");
      break;
    case -40:
      out.Put(" -40 \"?\"}");
      break;
    default:
      out.Write(" ", angle, " \"?\"}");
  }
}

}  // namespace

void Thread::StartWave() {
  KeyAngles.assign(BoneNumbers.size(), 0.0);
  Tracks.assign(BoneNumbers.size(), Track{});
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
  if (WaveFront < INT32_MAX) {
    ++WaveFront;
  }
  LastRunFrame = ThisFrame;
}

void Thread::WriteAnim(TextStream& out) {
  static constexpr Track kNoKeys{};
  for (std::size_t i = 0; i < BoneNumbers.size(); ++i) {
    out.Write("jointangle { \" bone ", BoneNumbers[i], "\" \"X\" track {");
    const Track& track = i < Tracks.size() ? Tracks[i] : kNoKeys;
    for (std::size_t k = 0; k < track.Count; ++k) {
      out.Write(" floatkey { ", track.Frames[k]);
      PutKeyEnd(out, track.Angles[k]);
    }
    out.WriteLine("}}");
  }
}

}  // namespace wakegen
