/*
 * Passes the stream to each thread with WaveRunning set, skipping the rest.
 */
#include "animation/TrackLoop.h"

#include "skeleton/Thread.h"

namespace wakegen {

void WriteTracks(std::vector<Thread>& Threads, TextStream& out) {
  for (Thread& thread : Threads) {
    if (thread.WaveRunning) {
      thread.WriteAnim(out);
    }
  }
}

}  // namespace wakegen
