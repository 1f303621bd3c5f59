#pragma once

#include <cstdint>
#include <optional>

#include "platform/System.h"

namespace wakegen {

// What Windows tells of this process's memory: the physical memory available now and the
// address space left (GlobalMemoryStatusEx), and what the job it runs in still lets it use.
struct WindowsMemory {
  std::uint64_t AvailablePhysical = 0;
  std::uint64_t AvailableVirtual = 0;
  std::optional<std::uint64_t> JobRoom;  // none when no job limits its memory
};

// The smallest of those, less a margin, naming itself; Bytes 0 when none is known.
MemoryLimit MemoryBudgetFrom(const WindowsMemory& memory);

// The processors a process affinity mask (GetProcessAffinityMask) allows, at least 1.
std::uint32_t ProcessorsInAffinity(std::uint64_t mask);

}  // namespace wakegen
