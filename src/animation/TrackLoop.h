#pragma once

#include <vector>

namespace wakegen {

class TextStream;
class Thread;

// Writes the tracks of every thread whose wave was started, in array order.
void WriteTracks(std::vector<Thread>& Threads, TextStream& out);

}  // namespace wakegen
