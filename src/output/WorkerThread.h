#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace wakegen {

// A thread of the run's own work (the frames, the writing, glTF pieces), joined when it goes,
// as std::jthread is. Its stack is sized to what that work needs (kWorkerStackBytes) instead of
// the system's default of several megabytes, so that threads take little of a limited address
// space. Throws std::system_error when no thread can be had; callers then do the work on the
// run's thread.
class WorkerThread {
 public:
  WorkerThread() = default;
  explicit WorkerThread(std::function<void()> work);
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();

  // Waits for the work to end; nothing when there is no thread.
  void Join();

 private:
  struct Handle;
  Handle* handle_ = nullptr;  // owned; none once joined
};

// Work begun beside the caller's own: on a worker thread when one can be had, else (no thread,
// or no memory to start one) done here, at once, before the constructor returns; what it throws
// then goes to the caller. The one way the run starts work on a thread of its own.
class WorkBeside {
 public:
  explicit WorkBeside(const std::function<void()>& work);
  WorkBeside(const WorkBeside&) = delete;
  WorkBeside& operator=(const WorkBeside&) = delete;
  // Waits for the work when it is still under way; a failure of it is dropped then, as the
  // caller is leaving with a failure of its own.
  ~WorkBeside() = default;

  // Whether the work went to a thread (false: it was done here).
  bool OnThread() const { return onThread_; }
  // Waits for the work to end, then throws what it threw on its thread.
  void Join();

 private:
  std::exception_ptr failure_;
  bool onThread_ = false;
  WorkerThread thread_;  // last: joined before the failure it may set goes
};

// Starts up to `count` workers, worker t running work(t), as many as threads can be had for (no
// thread, or no memory to start one, ends the starting); the caller does the work of those that
// did not start (t from the returned size on) itself. The one way to start a pool of workers.
std::vector<WorkerThread> StartWorkers(std::size_t count,
                                       const std::function<void(std::size_t)>& work);

// Runs run(r) for every r below `runs`: run 0 in the caller's thread, the others on workers
// beside it (StartWorkers; those no thread could be had for in the caller's thread too). Once
// all have ended, throws what the first run to fail threw, in the order of the runs. The one way
// the run shares a piece of work out in runs.
void RunBeside(std::size_t runs, const std::function<void(std::size_t)>& run);

// The stack of a worker thread: the run's threads call no deep recursion and keep their
// buffers on the heap. Sanitizers make every frame larger, so they keep the default.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kWorkerStackBytes = 0;  // the system's default
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr std::size_t kWorkerStackBytes = 0;
#else
inline constexpr std::size_t kWorkerStackBytes = std::size_t{512} << 10;
#endif
#else
inline constexpr std::size_t kWorkerStackBytes = std::size_t{512} << 10;
#endif

}  // namespace wakegen
