/*
 * Works out at which frames each thread pair's wave starts and steps, and drives the threads
 * through those frames. ScheduleWaves gives the start, spacing and number of pairs, and StepFrame
 * turns them into frames. RunFrames and RunLoopedFrames finish one pair before the next, while
 * RunFramesPlain goes frame by frame; a change of timing must be made in both ways of running.
 */
#include "animation/FrameLoop.h"

#include <algorithm>

#include "skeleton/Thread.h"

namespace wakegen {

std::int64_t PairsThatCanStart(std::int64_t threads) {
  // Pair p may start while 2p + 1 < ThreadCount (the upper index).
  const std::int64_t upperIndex = threads - 1;
  // Six threads have upper index 5: pairs 0 and 1 may start (1 and 3 are below 5), pair 2 may not,
  // and 5 / 2 = 2.
  return upperIndex > 0 ? upperIndex / 2 : 0;
}

WaveSchedule ScheduleWaves(std::int64_t threads, std::int32_t FrameCount, std::int32_t Speed) {
  WaveSchedule schedule{};
  schedule.FirstStart = std::max<std::int64_t>(Speed, 0);
  schedule.Interval = std::max<std::int64_t>(Speed, 1);
  // Both ends count: Speed 5 and FrameCount 10 leave frames 5 to 10, so six starts. A FrameCount
  // before the first start clamps to no pairs.
  const std::int64_t framesForStarts = std::int64_t{FrameCount} - schedule.FirstStart + 1;
  schedule.Pairs = std::clamp<std::int64_t>(framesForStarts, 0, PairsThatCanStart(threads));
  return schedule;
}

void RunLoopedFrames(std::vector<Thread>& Threads, std::int32_t Period, std::int32_t Speed) {
  const std::int64_t period = std::max(Period, 1);
  WaveSchedule schedule = ScheduleWaves(static_cast<std::int64_t>(Threads.size()), 0, Speed);
  schedule.Pairs = PairsThatCanStart(static_cast<std::int64_t>(Threads.size()));
  for (std::int64_t p = 0; p < schedule.Pairs; ++p) {
    Thread& first = Threads[static_cast<std::size_t>(2 * p)];
    Thread& second = Threads[static_cast<std::size_t>(2 * p + 1)];
    first.StartWave(static_cast<std::int32_t>(period));
    second.StartWave(static_cast<std::int32_t>(period));
    for (std::int64_t j = 0; !first.WavePassed(); ++j) {
      // With period 100 and Speed 5, pair 0 steps at 96 and then at 101, which becomes frame 1.
      const auto frame = static_cast<std::int32_t>(StepFrame(schedule, p, j) % period);
      first.RunWave(frame, Speed);
      second.RunWave(frame, Speed);
    }
  }
}

void RunFrames(std::vector<Thread>& Threads, std::int32_t FrameCount, std::int32_t Speed) {
  const WaveSchedule schedule =
      ScheduleWaves(static_cast<std::int64_t>(Threads.size()), FrameCount, Speed);
  for (std::int64_t p = 0; p < schedule.Pairs; ++p) {
    Thread& first = Threads[static_cast<std::size_t>(2 * p)];
    Thread& second = Threads[static_cast<std::size_t>(2 * p + 1)];
    first.StartWave();
    second.StartWave();
    // A pair that starts in frame FrameCount has its step 0 one frame later, so it is started but
    // never stepped, as in the plain loop.
    for (std::int64_t frame = StepFrame(schedule, p, 0); frame <= FrameCount && !first.WavePassed();
         frame += schedule.Interval) {
      first.RunWave(static_cast<std::int32_t>(frame), Speed);
      second.RunWave(static_cast<std::int32_t>(frame), Speed);
    }
  }
}

void RunFramesPlain(std::vector<Thread>& Threads, std::int32_t FrameCount, std::int32_t Speed) {
  const std::int32_t startSpeed = Speed;
  const auto lastThreadIndex = static_cast<std::int64_t>(Threads.size()) - 1;
  std::int64_t nextPair = 0;
  for (std::int64_t thisFrame = 0; thisFrame <= FrameCount; ++thisFrame) {
    // Stepping comes before the start test, so a new pair first moves in the next frame; this
    // order is the + 1 in StepFrame.
    for (Thread& thread : Threads) {
      if (thread.WaveRunning) {
        thread.RunWave(static_cast<std::int32_t>(thisFrame), Speed);
      }
    }
    if (thisFrame >= startSpeed && nextPair + 1 < lastThreadIndex) {
      Threads[static_cast<std::size_t>(nextPair)].StartWave();
      Threads[static_cast<std::size_t>(nextPair + 1)].StartWave();
      nextPair += 2;
    }
  }
}

}  // namespace wakegen
