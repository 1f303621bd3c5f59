#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "output/WorkerThread.h"

namespace wakegen {
namespace {

// The work goes to a thread of its own, the caller goes on beside it, and Join waits for it.
TEST(WorkBeside, RunsBesideTheCallerUntilJoined) {
  std::atomic<bool> release{false};
  std::thread::id worker;
  int done = 0;
  WorkBeside work([&] {
    worker = std::this_thread::get_id();
    while (!release.load()) {
      std::this_thread::yield();  // the caller's own work goes on meanwhile
    }
    done = 1;
  });
  ASSERT_TRUE(work.OnThread());
  release = true;  // reached only while the work still waits: it runs beside this thread
  work.Join();
  EXPECT_EQ(done, 1);
  EXPECT_NE(worker, std::this_thread::get_id());
  work.Join();  // a second Join has nothing to wait for
}

// A failure of the work on its thread is the caller's once it joins.
TEST(WorkBeside, JoinThrowsWhatTheWorkThrew) {
  WorkBeside work([] { throw std::runtime_error("no room for the keys"); });
  EXPECT_THROW(
      {
        try {
          work.Join();
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "no room for the keys");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_NO_THROW(work.Join());  // thrown once
}

// A caller that leaves with a failure of its own waits for the work and drops the work's.
TEST(WorkBeside, LeavingUnjoinedWaitsAndDropsTheWorksFailure) {
  std::atomic<int> finished{0};
  EXPECT_THROW(
      {
        WorkBeside work([&] {
          finished = 1;
          throw std::runtime_error("dropped");
        });
        throw std::logic_error("the caller's own");
      },
      std::logic_error);
  EXPECT_EQ(finished.load(), 1);
}

// Every worker of a pool runs its own share once, each beside the others.
TEST(StartWorkers, RunsEachWorkersShareOnce) {
  constexpr std::size_t kWorkers = 4;
  std::atomic<int> ran[kWorkers] = {};
  std::atomic<std::size_t> waiting{0};
  {
    const std::vector<WorkerThread> workers = StartWorkers(kWorkers, [&](std::size_t t) {
      ++ran[t];
      ++waiting;
      while (waiting.load() < kWorkers) {
        std::this_thread::yield();  // every worker reaches here only beside all the others
      }
    });
    EXPECT_EQ(workers.size(), kWorkers);
  }  // joined
  for (const std::atomic<int>& count : ran) {
    EXPECT_EQ(count.load(), 1);
  }
}

// Every run is made once, failed ones or not, and the failure thrown is the first run's to fail
// in the order of the runs, whichever ended first; no runs, no call.
TEST(RunBeside, RunsEveryRunThenThrowsTheFirstFailure) {
  constexpr std::size_t kRuns = 5;
  std::atomic<int> ran[kRuns] = {};
  try {
    RunBeside(kRuns, [&](std::size_t r) {
      ++ran[r];
      if (r == 3) {
        throw std::logic_error("three");
      }
      if (r == 1) {
        throw std::runtime_error("one");
      }
    });
    ADD_FAILURE() << "no failure thrown";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "one");
  }
  for (const std::atomic<int>& count : ran) {
    EXPECT_EQ(count.load(), 1);
  }
  bool called = false;
  RunBeside(0, [&](std::size_t) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace wakegen
