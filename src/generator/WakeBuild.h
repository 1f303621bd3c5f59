#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "generator/SizeChecks.h"
#include "output/DocumentFormat.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

class RunHost;

// The upper index of the thread array: the spine length text read as a double, doubled and
// rounded. A negative index fails as subscript out of range.
std::int32_t LastThreadIndexFrom(std::string_view spineLengthText);

// The values every thread's Init gets, read with the leading-number conversion, or the strict
// one when the host asks for it.
struct ThreadValues {
  std::int32_t Divisions = 0;
  std::int32_t Length = 0;
  std::int32_t Speed = 0;
};
ThreadValues ThreadValuesFrom(RunHost& host);

// Everything a run reads from the fields, checked.
struct WakePlan {
  std::int32_t LastThreadIndex = 0;
  std::int32_t SpineDivisions = 0;
  std::int32_t SpineLength = 0;
  ThreadValues Values;

  std::int64_t Threads() const { return std::int64_t{LastThreadIndex} + 1; }
  std::int64_t BonesPerThread() const { return ChainBoneCount(Values.Divisions); }
  std::int64_t SpineBones() const { return SpineBoneCount(SpineDivisions); }
  // Every bone number the wake takes: the chains of all threads, then the spine.
  std::int64_t Bones() const { return Threads() * BonesPerThread() + SpineBones(); }
};

// Checks that the whole wake can be numbered from BoneCounter on and that a run writing it as
// `format` (an .an8 document with or without the `mesh`) fits into the host's memory; fails
// before anything is allocated.
void CheckWakeSize(const WakePlan& plan, std::int32_t BoneCounter, const MemoryLimit& memoryBudget,
                   DocumentFormat format = DocumentFormat::An8, bool mesh = false);

// Reads and checks the fields in the order of the run, which fails at the first bad one:
// the spine length as the thread count, whether even the smallest chains fit, then (after
// `askPath`, where the run shows its path prompt and learns the document's format) the spine's
// two values and the thread values, and whether the whole wake can be numbered from BoneCounter
// on and fits the memory a run writing that format takes, with the mesh object when `mesh` (a
// summary or a model makes no surface, so they leave it out).
WakePlan PlanWake(RunHost& host, std::int32_t BoneCounter,
                  const std::function<DocumentFormat()>& askPath, bool mesh = false);

// Fails the run when the frame count (given as frameText) is too short a period for a loop of
// the plan's waves: shorter than one wave's run down the longest thread that starts one.
void CheckLoopPeriod(const WakePlan& plan, std::int32_t FrameCount, std::string_view frameText);

// The pair number of thread `index`: threads 0-1 are pair 1, 2-3 pair 2, and so on while both
// threads of the pair exist; an unpaired last thread gets 0.
std::int32_t PairNumberOf(std::int64_t index, std::int32_t lastThreadIndex);

// The thread array: lastThreadIndex + 1 threads numbered in index order, paired 0-1, 2-3, ... with
// the pair numbers 1, 2, ... in AttachedTo; an unpaired last thread keeps 0.
std::vector<Thread> BuildThreads(std::int32_t lastThreadIndex, const ThreadValues& values,
                                 std::int32_t& BoneCounter);

}  // namespace wakegen
