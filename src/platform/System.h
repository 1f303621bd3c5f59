#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "output/MemoryLimit.h"

namespace wakegen {

// The memory budget of this process now: the smallest of the limits the system sets on it
// (memory available, its control group or job, its address space), less a margin, naming the
// limit it comes from. Bytes 0 when none can be told.
MemoryLimit MemoryBudgetBytes();

// The processors this process may keep busy at once: those its affinity mask allows, fewer
// where the CPU time its control group (Linux) may use in a period is worth fewer; at least 1.
std::uint32_t ProcessorBudget();

// Every thread allocates from the program's one heap: the C library would otherwise reserve
// 64 MB or more of address space for each thread's own heap, which under an address-space
// limit leaves less room for the run with more threads. The run's threads allocate little.
void ShareOneHeap();

// The smallest of the limits the system sets on the process, each by its name, and the budget
// it leaves: an eighth is kept back for the document's buffers, the libraries and the rest of
// the run, and nothing left at all still fails every run.
class SmallestLimit {
 public:
  // A limit that leaves `room` bytes; none: the system sets none of this kind.
  void Consider(std::optional<std::uint64_t> room, std::string_view name) {
    if (room.has_value() && (!found_ || *room < smallest_.Bytes)) {
      smallest_ = {*room, name};
      found_ = true;
    }
  }
  MemoryLimit Budget() const {
    MemoryLimit budget = smallest_;
    budget.Bytes -= budget.Bytes / 8;
    if (found_ && budget.Bytes == 0) {
      budget.Bytes = 1;
    }
    return budget;
  }

 private:
  MemoryLimit smallest_;
  bool found_ = false;
};

// A write past the file size limit then fails with an error the run reports, instead of the
// signal ending the program and leaving a temporary file behind (POSIX; Windows has no such
// limit).
void IgnoreFileSizeSignal();

// A write to a closed pipe then fails with an error the program reports, instead of the signal
// ending it silently with half a document or half a message sent (POSIX; on Windows the write
// fails already).
void IgnoreBrokenPipeSignal();

}  // namespace wakegen
