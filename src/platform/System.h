#pragma once

#include <cstdint>

namespace wakegen {

// The physical memory of this computer in bytes; 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

// A write past the file size limit then fails with an error the run reports, instead of the
// signal ending the program and leaving a temporary file behind.
void IgnoreFileSizeSignal();

}  // namespace wakegen
