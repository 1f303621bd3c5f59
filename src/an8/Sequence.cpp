/*
 * Writes the sequence part of the Anim8or text: a header that opens a brace, one line of keys per
 * bone, and the line that closes the brace. The calls must therefore come in the order
 * WriteSequenceHeader, WriteTracks, WriteFinalLine. The keys are read from the tracks the threads
 * already hold, so the frame loop has to run first.
 */
#include "an8/Sequence.h"

#include <array>
#include <cstdlib>
#include <string>

#include "output/TextStream.h"
#include "skeleton/Thread.h"

namespace wakegen {

void WriteSequenceHeader(std::int32_t FrameCount, TextStream& out) {
  out.WriteLine("sequence { \"WaveIHope\"  figure { \"WakeMesh \"}  frames { ", FrameCount, " }");
}

namespace {

// One key, its angle in degrees from 1/kAngleSteps degree: whole degrees as whole numbers (all
// but a loop's seam), others with the decimals they need.
void WriteKey(std::int32_t frame, std::int32_t angle, TextStream& out) {
  // Widened before abs, because the lowest 32-bit value has no positive counterpart in 32 bits.
  const std::int64_t magnitude = std::abs(std::int64_t{angle});
  const std::int64_t fraction = magnitude % kAngleSteps;
  if (fraction == 0) {
    out.Write(" floatkey { ", frame, " ", angle / kAngleSteps, " \"?\"}");
    return;
  }
  // Adding kAngleSteps keeps the fraction's leading zeros, and substr drops the extra 1. With 1000
  // steps, 50 becomes "1050", then "050", then "05" once trailing zeros go. This needs kAngleSteps
  // to be a power of ten.
  std::string digits = std::to_string(fraction + kAngleSteps).substr(1);
  digits.erase(digits.find_last_not_of('0') + 1);
  // The sign is written apart from the number, since an angle between -1 and 0 has the whole part
  // 0 and would lose it.
  out.Write(" floatkey { ", frame, angle < 0 ? " -" : " ", magnitude / kAngleSteps, ".", digits,
            " \"?\"}");
}

}  // namespace

void WriteAnim(const Thread& thread, TextStream& out) {
  for (std::size_t i = 0; i < thread.BoneCount(); ++i) {
    out.Write("jointangle { \" bone ", thread.BoneNumber(i), "\" \"X\" track {");
    const Track track = thread.TrackOf(i);
    for (std::size_t k = 0; k < track.Count; ++k) {
      WriteKey(track.Frames[k], track.Angles[k], out);
    }
    out.WriteLine("}}");
  }
}

void WriteTracks(const std::vector<Thread>& Threads, TextStream& out) {
  for (const Thread& thread : Threads) {
    if (thread.WaveRunning) {
      WriteAnim(thread, out);
    }
  }
}

void WriteFinalLine(TextStream& out) { out.WriteLine("}"); }

}  // namespace wakegen
