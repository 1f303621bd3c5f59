#pragma once

#include <cstdint>

namespace wakegen {

// The memory a run may plan to use, in bytes: the physical memory of this computer, or the
// process's address-space limit when that is lower; 0 when neither can be told.
std::uint64_t MemoryBudgetBytes();

// A write past the file size limit then fails with an error the run reports, instead of the
// signal ending the program and leaving a temporary file behind.
void IgnoreFileSizeSignal();

// A write to a closed pipe then fails with an error the program reports, instead of the signal
// ending it silently with half a document or half a message sent.
void IgnoreBrokenPipeSignal();

}  // namespace wakegen
