#pragma once

#include <cstdint>
#include <vector>

namespace wakegen {

class TextStream;
class Thread;

// Writes the sequence header line, which names the figure and the frame count and leaves the
// sequence's brace open.
void WriteSequenceHeader(std::int32_t FrameCount, TextStream& out);

// Writes one jointangle line per bone of the chain, each with the keys its wave left.
void WriteAnim(const Thread& thread, TextStream& out);

// Writes the tracks of every thread whose wave was started, in array order.
void WriteTracks(const std::vector<Thread>& Threads, TextStream& out);

// Writes the final line, which closes the sequence.
void WriteFinalLine(TextStream& out);

}  // namespace wakegen
