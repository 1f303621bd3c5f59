#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/System.h"

namespace wakegen {

// The text of a system file by its path ("/proc/meminfo"); "" when it cannot be read.
using SystemFileReader = std::function<std::string(const std::string& path)>;

// The memory this process can get now, less a margin, from the files `read` returns: the
// memory available (MemAvailable), what its control group may still use, and what the
// address-space limit `addressLimit` (RLIMIT_AS; 0: none) leaves; the smallest wins and names
// itself. Bytes 0 when none can be told.
MemoryLimit MemoryBudgetFrom(const SystemFileReader& read, std::uint64_t addressLimit);

// The processors an affinity mask (sched_getaffinity's words) allows.
std::uint32_t ProcessorsInMask(std::span<const unsigned long> mask);

// The processors a cgroup's CPU quota (cpu.max: "QUOTA PERIOD", or "max PERIOD" for none) is
// worth: its time per period in whole processors, rounded up, at least 1; none for no quota or a
// text that is not one.
std::optional<std::uint32_t> ProcessorsOfQuota(std::string_view cpuMax);

// The processors of `inMask` (the affinity mask's count), fewer where the CPU quota of the
// control group of this process, or of a group above it, is worth fewer (cgroup v2's cpu.max,
// v1's cpu.cfs_quota_us and cpu.cfs_period_us; the files as `read` returns them); at least 1.
std::uint32_t ProcessorBudgetFrom(const SystemFileReader& read, std::uint32_t inMask);

}  // namespace wakegen
