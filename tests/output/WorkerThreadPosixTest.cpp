// Where no thread can be had, work is done on the caller's own thread: a run under a tight
// address-space limit (ulimit -v) still works, one step after the other.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "output/WorkerThread.h"

namespace wakegen {
namespace {

// Leaves `room` bytes of address space beside what the process uses now.
void LimitAddressSpace(std::uint64_t room) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) {
    std::_Exit(3);
  }
  std::fclose(statm);
  const auto used =
      static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const rlimit limit{used + room, used + room};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) {
    std::_Exit(4);
  }
}

// Below the room a worker needs (its stack and the run's reserve), WorkBeside does the work
// here, before it returns, and what the work throws reaches the caller at once.
TEST(WorkBesideDeathTest, WithoutAThreadTheWorkIsDoneHere) {
  if (kWorkerStackBytes == 0) {
    GTEST_SKIP() << "the sanitizers reserve more address space than a limit leaves";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LimitAddressSpace(std::uint64_t{8} << 20);
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id worker;
        WorkBeside work([&] { worker = std::this_thread::get_id(); });
        bool threw = false;
        try {
          WorkBeside failing([] { throw std::runtime_error("here"); });
        } catch (const std::runtime_error&) {
          threw = true;
        }
        work.Join();
        // A pool gets no worker: the caller does all the work, every run of it.
        const bool noPool = StartWorkers(4, [](std::size_t) {}).empty();
        std::vector<std::thread::id> runs(3);
        RunBeside(runs.size(), [&](std::size_t r) { runs[r] = std::this_thread::get_id(); });
        const bool runsHere =
            std::all_of(runs.begin(), runs.end(), [&](std::thread::id id) { return id == caller; });
        std::_Exit(!work.OnThread() && worker == caller && threw && noPool && runsHere ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wakegen
