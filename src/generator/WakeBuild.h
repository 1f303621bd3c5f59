#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "generator/SizeChecks.h"
#include "output/DocumentFormat.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

struct RunRequest;

// The upper index of the thread array: the spine length text read as a double, doubled and
// rounded. A negative index fails as subscript out of range.
std::int32_t LastThreadIndexFrom(std::string_view spineLengthText);

// The values every thread's Init gets, read with the leading-number conversion, or the strict
// one when the settings ask for it.
struct ThreadValues {
  std::int32_t Divisions = 0;
  std::int32_t Length = 0;
  std::int32_t Speed = 0;
};
ThreadValues ThreadValuesFrom(const RunRequest& request);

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
// `format` (an .an8 document with or without the `mesh`) fits into the memory budget; fails
// before anything is allocated.
void CheckWakeSize(const WakePlan& plan, std::int32_t BoneCounter, const MemoryLimit& memoryBudget,
                   DocumentFormat format = DocumentFormat::An8, bool mesh = false);

// The first of the fields' checks, which a run makes before its path prompt: the spine length
// read as the thread count, and whether even the smallest chains of that many threads fit the
// budget. Returns the last thread index.
std::int32_t ReadThreadCount(const RunRequest& request);

// Reads and checks all the fields in the order of the run, which fails at the first bad one
// (RunError): ReadThreadCount's checks, then the spine's two values and the thread values, and
// whether the whole wake can be numbered from BoneCounter on and fits the memory a run writing
// `format` takes, with the mesh object when `mesh` (a summary or a model makes no surface, so
// they leave it out). No prompt, no file.
WakePlan ReadFields(const RunRequest& request, std::int32_t BoneCounter,
                    DocumentFormat format = DocumentFormat::An8, bool mesh = false);

// What the frame prompt offers for the plan: with Loop the shortest period a loop of its waves
// takes, else the frame of the last key any wave sets (nothing when none does).
std::optional<std::int64_t> FrameOffer(const WakePlan& plan, bool loop);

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
