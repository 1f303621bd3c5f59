#include "platform/System-win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <bit>
#include <string_view>

namespace wakegen {

namespace {

constexpr std::string_view kAvailable = "of memory available now";
constexpr std::string_view kJob = "its job object may still use";
constexpr std::string_view kAddress = "the address space left to it allows";

// What the job object this process runs in still lets it use: the tighter of its limit per
// process and its limit for the whole job, less what this process has committed.
std::optional<std::uint64_t> JobRoom() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                  nullptr) == 0) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> limit;
  if ((job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
    limit = job.ProcessMemoryLimit;
  }
  if ((job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0 &&
      (!limit.has_value() || job.JobMemoryLimit < *limit)) {
    limit = job.JobMemoryLimit;
  }
  if (!limit.has_value()) {
    return std::nullopt;
  }
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  const std::uint64_t used =
      ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) != 0
          ? counters.PagefileUsage
          : 0;
  return *limit > used ? *limit - used : 0;
}

}  // namespace

MemoryLimit MemoryBudgetFrom(const WindowsMemory& memory) {
  SmallestLimit limits;
  limits.Consider(
      memory.AvailablePhysical != 0 ? std::optional(memory.AvailablePhysical) : std::nullopt,
      kAvailable);
  limits.Consider(memory.JobRoom, kJob);
  limits.Consider(
      memory.AvailableVirtual != 0 ? std::optional(memory.AvailableVirtual) : std::nullopt,
      kAddress);
  return limits.Budget();
}

MemoryLimit MemoryBudgetBytes() {
  WindowsMemory memory;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status) != 0) {
    memory.AvailablePhysical = status.ullAvailPhys;
    memory.AvailableVirtual = status.ullAvailVirtual;
  }
  memory.JobRoom = JobRoom();
  return MemoryBudgetFrom(memory);
}

std::uint32_t ProcessorsInAffinity(std::uint64_t mask) {
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::popcount(mask)), 1);
}

std::uint32_t ProcessorBudget() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0) {
    return 1;
  }
  return ProcessorsInAffinity(process);
}

// Windows has neither a file size limit that raises a signal nor SIGPIPE: a write that cannot
// go on fails, and the run reports it.
void IgnoreFileSizeSignal() {}

void IgnoreBrokenPipeSignal() {}

// Windows' heap is shared by the threads already and reserves no address space per thread.
void ShareOneHeap() {}

}  // namespace wakegen
