#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/System.h"

namespace wakegen {

// The text of a system file by its path ("/proc/meminfo"); "" when it cannot be read.
using SystemFileReader = std::function<std::string(const std::string& path)>;

// The memory this process can get now, less a margin, from the files `read` returns: the
// memory available (MemAvailable), what its control group may still use, and what the
// address-space limit `addressLimit` (RLIMIT_AS; 0: none) leaves; the smallest wins and names
// itself. Bytes 0 when none can be told.
MemoryLimit MemoryBudgetFrom(const SystemFileReader& read, std::uint64_t addressLimit);

}  // namespace wakegen
