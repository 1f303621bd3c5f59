#pragma once

#include <cstdint>
#include <vector>

namespace wakegen {

class Thread;

// Runs the frames 0 to FrameCount: from frame max(Speed, 0) on, one thread pair starts per
// frame (threads 0-1, 2-3, ... while NextPair + 1 < ThreadCount), and every running thread
// takes a wave step every max(Speed, 1) frames, starting the frame after its own start.
//
// Threads do not affect each other, so each pair is run on its own, and only at the frames
// where it steps, until its bump has left the chain: the cost follows the keys that are set,
// not frames x threads. The document is the same as RunFramesPlain's.
void RunFrames(std::vector<Thread>& Threads, std::int32_t FrameCount, std::int32_t Speed);

// The waves of a loop with a period of Period frames (at least LeastLoopPeriod of the chains):
// every pair the array can start (as RunFrames would, given frames enough) starts a wave each
// period, at the frame RunFrames starts it taken around the period, and steps as RunFrames
// steps it; each wave runs down its whole chain. The threads' tracks then hold one period of the
// endless train of waves.
void RunLoopedFrames(std::vector<Thread>& Threads, std::int32_t Period, std::int32_t Speed);

// How many thread pairs may start in an array of `threads` threads: pair p is threads 2p and
// 2p + 1 and may start while 2p + 1 < threads - 1.
std::int64_t PairsThatCanStart(std::int64_t threads);

// The same frames run literally: every frame, every running thread, then the start test.
// Kept as the reference the fast loop is checked and measured against.
void RunFramesPlain(std::vector<Thread>& Threads, std::int32_t FrameCount, std::int32_t Speed);

// The first frame of pair p and the spacing of its steps, as RunFrames schedules them.
struct WaveSchedule {
  std::int64_t FirstStart;  // frame in which pair 0 starts; pair p starts p frames later
  std::int64_t Interval;    // frames between two steps of one thread
  std::int64_t Pairs;       // how many pairs start within the frames
};
WaveSchedule ScheduleWaves(std::int64_t threads, std::int32_t FrameCount, std::int32_t Speed);

// The frame of step j of pair p (WaveFront is j at that step; pair p starts the frame before
// its step 0).
constexpr std::int64_t StepFrame(const WaveSchedule& schedule, std::int64_t p, std::int64_t j) {
  return schedule.FirstStart + p + 1 + j * schedule.Interval;
}

}  // namespace wakegen
