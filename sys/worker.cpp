#include "sys/worker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Shared with every thread it starts, so a worker left running at exit never outlives it.
class WorkerRegistry : public std::enable_shared_from_this<WorkerRegistry> {
 public:
  static WorkerRegistry& Instance() {
    static const auto registry = std::make_shared<WorkerRegistry>();
    return *registry;
  }

  WorkerRegistry() = default;
  WorkerRegistry(const WorkerRegistry&) = delete;
  WorkerRegistry& operator=(const WorkerRegistry&) = delete;
  // Reached at exit once no routine runs any more (each running thread holds the registry),
  // also when no one called StopAllWorkers: threads not yet joined are let go, not aborted on.
  ~WorkerRegistry() {
    for (Entry& entry : entries_) {
      if (entry.thread.joinable()) entry.thread.detach();
    }
  }

  WorkerHandle Start(WorkerRoutine routine, int argument) {
    auto handle = std::make_shared<WorkerThread>();
    std::lock_guard lock(mutex_);
    ReapFinishedLocked();
    try {
      std::thread thread(
          [self = shared_from_this(), handle, routine = std::move(routine), argument] {
            self->Finish(*handle, routine(argument, handle->StopFlag()));
          });
      entries_.push_back({handle, std::move(thread)});
    } catch (const std::system_error&) {
      return nullptr;
    }
    return handle;
  }

  int Running() {
    std::lock_guard lock(mutex_);
    int running = 0;
    for (const Entry& entry : entries_) running += entry.handle->Finished() ? 0 : 1;
    return running;
  }

  void SetEndedHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    endedHook_ = std::move(hook);
  }

  int Wait(const WorkerHandle& handle, int limitMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    std::unique_lock lock(mutex_);
    const bool ended = cv_.wait_until(lock, deadline, [&] { return handle && handle->Finished(); });
    return ended ? kWaitSignalled : kWaitTimeout;
  }

  int StopAll(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    for (Entry& entry : entries_) entry.handle->RequestStop();
    cv_.wait_for(lock, grace, [this] { return AllFinishedLocked(); });
    int left = 0;
    for (Entry& entry : entries_) {
      if (entry.handle->Finished()) {
        entry.thread.join();
      } else {
        entry.handle->orphaned_ = true;
        entry.thread.detach();
        ++left;
      }
    }
    entries_.clear();
    if (left > 0) {
      std::fprintf(stderr, "novelfetch: %d worker(s) still running at exit, left to the end\n",
                   left);
    }
    return left;
  }

 private:
  struct Entry {
    WorkerHandle handle;
    std::thread thread;
  };

  void Finish(WorkerThread& worker, int exitCode) {
    std::lock_guard lock(mutex_);
    worker.exitCode_.store(exitCode, std::memory_order_release);
    worker.finished_.store(true, std::memory_order_release);
    // Under the lock, so StopAll cannot orphan the worker (and the program tear down what
    // the hook reaches) while the hook runs.
    if (!worker.orphaned_ && endedHook_) endedHook_();
    cv_.notify_all();
  }

  bool AllFinishedLocked() const {
    for (const Entry& entry : entries_) {
      if (!entry.handle->Finished()) return false;
    }
    return true;
  }

  // Joins threads whose routine has returned, so the list holds only live workers.
  void ReapFinishedLocked() {
    std::vector<Entry> live;
    for (Entry& entry : entries_) {
      if (entry.handle->Finished()) {
        entry.thread.join();
      } else {
        live.push_back(std::move(entry));
      }
    }
    entries_ = std::move(live);
  }

  std::mutex mutex_;
  std::condition_variable cv_;  // notified whenever a worker ends
  std::vector<Entry> entries_;
  std::function<void()> endedHook_;
};

WorkerHandle StartWorker(WorkerRoutine routine, int workerArgument) {
  if (!routine) return nullptr;
  return WorkerRegistry::Instance().Start(std::move(routine), workerArgument);
}

void SetWorkerEndedHook(std::function<void()> hook) {
  WorkerRegistry::Instance().SetEndedHook(std::move(hook));
}

int WaitForWorker(const WorkerHandle& handle, int limitMs) {
  return WorkerRegistry::Instance().Wait(handle, limitMs);
}

int RunningWorkerCount() { return WorkerRegistry::Instance().Running(); }

int StopAllWorkers(std::chrono::milliseconds grace) {
  return WorkerRegistry::Instance().StopAll(grace);
}
