#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "output/MemoryLimit.h"

namespace wakegen {

// The text of a system file by its path ("/proc/meminfo"); "" when it cannot be read.
using SystemFileReader = std::function<std::string(const std::string& path)>;

// The memory this process can get now, less a margin, from the files `read` returns: the
// memory available (MemAvailable), what its control group may still use, and what the
// address-space limit `addressLimit` (RLIMIT_AS; 0: none) leaves; the smallest wins and names
// itself. Bytes 0 when none can be told.
MemoryLimit MemoryBudgetFrom(const SystemFileReader& read, std::uint64_t addressLimit);

// The memory budget of this process now (MemoryBudgetFrom the real files and limit).
MemoryLimit MemoryBudgetBytes();

// Every thread allocates from the program's one heap: the C library would otherwise reserve
// 64 MB or more of address space for each thread's own heap, which under an address-space
// limit leaves less room for the run with more threads. The run's threads allocate little.
void ShareOneHeap();

// A write past the file size limit then fails with an error the run reports, instead of the
// signal ending the program and leaving a temporary file behind.
void IgnoreFileSizeSignal();

// A write to a closed pipe then fails with an error the program reports, instead of the signal
// ending it silently with half a document or half a message sent.
void IgnoreBrokenPipeSignal();

}  // namespace wakegen
