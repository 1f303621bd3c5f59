#include "an8/Sequence.h"

#include <array>
#include <string>

#include "output/TextStream.h"
#include "skeleton/Thread.h"

namespace wakegen {

void WriteSequenceHeader(std::int32_t FrameCount, TextStream& out) {
  out.WriteLine("sequence { \"WaveIHope\"  figure { \"WakeMesh \"}  frames { ", FrameCount, " }");
}

void WriteAnim(const Thread& thread, TextStream& out) {
  for (std::size_t i = 0; i < thread.BoneCount(); ++i) {
    out.Write("jointangle { \" bone ", thread.BoneNumber(i), "\" \"X\" track {");
    const Track track = thread.TrackOf(i);
    for (std::size_t k = 0; k < track.Count; ++k) {
      out.Write(" floatkey { ", track.Frames[k], " ", track.Angles[k], " \"?\"}");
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
