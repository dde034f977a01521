#pragma once
// A clock for tests of code that waits: time moves only when the code under test waits, and
// jumps straight to the next moment anything is due, so a test of retries and pacing that
// spans seconds of the program's time runs in milliseconds. Work running on workers takes part
// by sleeping on this clock (SleepUntil); a wait moves the time on only once every running
// worker sleeps on the clock or has ended, so what a test sees does not depend on how the
// threads happen to be scheduled.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "sys/worker.h"

class FakeClock {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max() / 2;

  std::int64_t Now() const {
    const std::lock_guard lock(mutex_);
    return now_;
  }

  // WaitPumping's promise in this clock's time: 0 once `worker` has ended, 258 once `limitMs`
  // have passed. `onWait`, when set, runs first in every wait, as a window's events would.
  int Wait(const WorkerHandle& worker, int limitMs) {
    if (onWait) onWait(Now());
    std::unique_lock lock(mutex_);
    const std::int64_t deadline = now_ + limitMs;
    for (;;) {
      Settle(lock);
      RunDueActions(lock);
      if (worker && worker->Finished()) return 0;
      if (now_ >= deadline) return 258;
      now_ = std::min({deadline, NextWake(), NextAction()});
      woken_.notify_all();
    }
  }

  // Runs `action` on the waiting thread inside the first wait that reaches `at`, as a timer
  // of the window would fire during a wait that handles events.
  void At(std::int64_t at, std::function<void()> action) {
    const std::lock_guard lock(mutex_);
    actions_.emplace(at, std::move(action));
  }

  // On a worker: returns once this clock reaches `at`, or at once when `stop` is set.
  void SleepUntil(std::int64_t at, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    const auto entry = sleepers_.emplace(at, &stop);
    while (now_ < at && !stop.load()) woken_.wait_for(lock, std::chrono::milliseconds(1));
    sleepers_.erase(entry);
  }

  std::function<void(std::int64_t now)> onWait;

 private:
  std::int64_t NextWake() const { return sleepers_.empty() ? kForever : sleepers_.begin()->first; }

  std::int64_t NextAction() const { return actions_.empty() ? kForever : actions_.begin()->first; }

  void RunDueActions(std::unique_lock<std::mutex>& lock) {
    while (!actions_.empty() && actions_.begin()->first <= now_) {
      std::function<void()> action = std::move(actions_.begin()->second);
      actions_.erase(actions_.begin());
      lock.unlock();
      action();
      lock.lock();
      Settle(lock);
    }
  }

  // Workers asleep on the clock that will not wake before the time moves on.
  int Asleep() const {
    int asleep = 0;
    for (const auto& [at, stop] : sleepers_) asleep += at > now_ && !stop->load() ? 1 : 0;
    return asleep;
  }

  // Lets the workers run until each has ended or sleeps on the clock (real time, bounded).
  void Settle(std::unique_lock<std::mutex>& lock) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RunningWorkerCount() > Asleep() && std::chrono::steady_clock::now() < giveUp) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      lock.lock();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::int64_t now_ = 0;
  std::multimap<std::int64_t, const std::atomic<bool>*> sleepers_;
  std::multimap<std::int64_t, std::function<void()>> actions_;
};
