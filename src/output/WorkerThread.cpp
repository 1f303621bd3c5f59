#include "output/WorkerThread.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#if (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#define WAKEGEN_SIZED_STACKS 1
#endif

namespace wakegen {

#ifdef WAKEGEN_SIZED_STACKS

struct WorkerThread::Handle {
  pthread_t Thread{};
};

namespace {

// Under an address-space limit (ulimit -v), a worker starts only while this much of it is left
// for the run besides: its stack and buffers would otherwise take what the run's own steps
// still need, and a run that fits on one thread could fail with more room, because its threads
// then start.
constexpr std::uint64_t kRunReserveBytes = std::uint64_t{32} << 20;

bool RoomForAWorker() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return true;
  }
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) {
    return true;
  }
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  const auto used =
      static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return !read ||
         (limit.rlim_cur > used && limit.rlim_cur - used >= kRunReserveBytes + kWorkerStackBytes);
}

void* RunWork(void* work) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> work) {
  if (!RoomForAWorker()) {
    throw std::system_error(ENOMEM, std::generic_category(), "no room for a thread's stack");
  }
  std::unique_ptr<std::function<void()>> owned;
  std::unique_ptr<Handle> handle;
  try {
    owned = std::make_unique<std::function<void()>>(std::move(work));
    handle = std::make_unique<Handle>();
  } catch (const std::bad_alloc&) {
    throw std::system_error(ENOMEM, std::generic_category(), "cannot start a thread");
  }
  pthread_attr_t attributes;
  int error = ::pthread_attr_init(&attributes);
  if (error == 0 && kWorkerStackBytes != 0) {
    error = ::pthread_attr_setstacksize(
        &attributes, std::max(kWorkerStackBytes, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
  }
  if (error == 0) {
    error = ::pthread_create(&handle->Thread, &attributes, RunWork, owned.get());
  }
  ::pthread_attr_destroy(&attributes);
  if (error != 0) {
    throw std::system_error(error, std::generic_category(), "cannot start a thread");
  }
  owned.release();  // the thread owns its work now
  handle_ = handle.release();
}

void WorkerThread::Join() {
  if (handle_ != nullptr) {
    ::pthread_join(handle_->Thread, nullptr);
    delete handle_;
    handle_ = nullptr;
  }
}

#else

// Elsewhere the standard thread, with the system's stack.
struct WorkerThread::Handle {
  std::thread Thread;
};

WorkerThread::WorkerThread(std::function<void()> work)
    : handle_(new Handle{std::thread(std::move(work))}) {}

void WorkerThread::Join() {
  if (handle_ != nullptr) {
    handle_->Thread.join();
    delete handle_;
    handle_ = nullptr;
  }
}

#endif

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

WorkerThread::~WorkerThread() { Join(); }

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    Join();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

WorkBeside::WorkBeside(const std::function<void()>& work) {
  try {
    thread_ = WorkerThread([this, work] {
      try {
        work();
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
    onThread_ = true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (!onThread_) {
    work();  // no thread to be had (the address space is used up): the work is done here
  }
}

std::vector<WorkerThread> StartWorkers(std::size_t count,
                                       const std::function<void(std::size_t)>& work) {
  std::vector<WorkerThread> workers;
  try {
    workers.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
      workers.emplace_back([work, t] { work(t); });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the caller does the rest of the work.
  } catch (const std::bad_alloc&) {
  }
  return workers;
}

void RunBeside(std::size_t runs, const std::function<void(std::size_t)>& run) {
  if (runs == 0) {
    return;
  }
  std::vector<std::exception_ptr> failures(runs);
  const auto guarded = [&](std::size_t r) {
    try {
      run(r);
    } catch (...) {
      failures[r] = std::current_exception();
    }
  };
  {
    const std::vector<WorkerThread> workers =
        StartWorkers(runs - 1, [&](std::size_t t) { guarded(t + 1); });
    for (std::size_t t = workers.size(); t < runs - 1; ++t) {
      guarded(t + 1);
    }
    guarded(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure != nullptr) {
      std::rethrow_exception(failure);
    }
  }
}

void WorkBeside::Join() {
  thread_.Join();
  if (failure_ != nullptr) {
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
}

}  // namespace wakegen
