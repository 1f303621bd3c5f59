/*
 * Takes the memory budget from the installed physical memory, lowered to the soft address-space
 * limit where that is smaller: 8 GiB of memory under a 2 GiB limit gives 2 GiB.
 */
#include "platform/System.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace wakegen {

std::uint64_t MemoryBudgetBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  std::uint64_t budget = 0;
  if (pages > 0 && pageSize > 0) {
    budget = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  rlimit limit{};
  // A budget of 0 means the memory size is unknown, so any finite limit replaces it.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      (budget == 0 || limit.rlim_cur < budget)) {
    budget = limit.rlim_cur;
  }
  return budget;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace wakegen
