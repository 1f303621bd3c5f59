#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "skeleton/Thread.h"

namespace wakegen {

class RunHost;

// The upper index of the thread array: the spine length text read as a double, doubled and
// rounded. A negative index fails as subscript out of range.
std::int32_t ThreadCountFrom(std::string_view spineLengthText);

// The values every thread's Init gets, read with the leading-number conversion.
struct ThreadValues {
  std::int32_t Divisions = 0;
  std::int32_t Length = 0;
  std::int32_t Speed = 0;
};
ThreadValues ThreadValuesFrom(RunHost& host);

// Checks that ThreadCount + 1 chains of `values` can be numbered from BoneCounter on, together
// with `spineBones`, and fit into the host's memory; fails before anything is allocated.
void CheckWakeSize(std::int32_t ThreadCount, const ThreadValues& values, std::int64_t spineBones,
                   std::int32_t BoneCounter, std::uint64_t memoryBudget);

// The pair number of thread `index`: threads 0-1 are pair 1, 2-3 pair 2, and so on while both
// threads of the pair exist; an unpaired last thread gets 0.
std::int32_t PairNumberOf(std::int64_t index, std::int32_t ThreadCount);

// The thread array: ThreadCount + 1 threads numbered in index order, paired 0-1, 2-3, ... with
// the pair numbers 1, 2, ... in AttachedTo; an unpaired last thread keeps 0.
std::vector<Thread> BuildThreads(std::int32_t ThreadCount, const ThreadValues& values,
                                 std::int32_t& BoneCounter);

}  // namespace wakegen
