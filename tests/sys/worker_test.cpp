/*
 * Tests worker threads: StartWorker runs a routine with an int argument and a stop flag on its own
 * thread and gives a handle, and WaitForWorker waits on that handle up to a limit. StopAllWorkers
 * sets every running worker's flag and joins those that end in time. A hook set with
 * SetWorkerEndedHook runs on a worker's thread when it ends, except for workers StopAllWorkers
 * left behind. RunsUntilStopped returns 7 only after its flag is set or a minute has passed.
 */
#include "sys/worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sys/tick_count.h"

namespace {

using std::chrono::milliseconds;

// A routine that runs until asked to stop (or for at most a minute).
int RunsUntilStopped(int, const std::atomic<bool>& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!stop && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(2));
  }
  return 7;
}

// Bounded, so a broken worker fails the test instead of hanging it.
constexpr int kLongEnough = 10'000;

TEST(WaitForWorker, ReturnsSignalledOnceTheWorkerHasEnded) {
  const WorkerHandle worker = StartWorker(RunsUntilStopped);
  ASSERT_TRUE(worker);
  // 30 ms is far too short for a routine that runs until stopped, so this wait times out.
  EXPECT_EQ(WaitForWorker(worker, 30), kWaitTimeout);
  EXPECT_FALSE(worker->Finished());
  worker->RequestStop();
  EXPECT_EQ(WaitForWorker(worker, kLongEnough), kWaitSignalled);
  EXPECT_TRUE(worker->Finished());
  EXPECT_EQ(worker->ExitCode(), 7);
  // An ended worker answers at once, even with no time left.
  EXPECT_EQ(WaitForWorker(worker, 0), kWaitSignalled);
}

TEST(WaitForWorker, WakesForItsOwnWorkerWhileOthersRunOn) {
  const WorkerHandle other = StartWorker(RunsUntilStopped);
  const WorkerHandle quick = StartWorker([](int, const std::atomic<bool>&) {
    std::this_thread::sleep_for(milliseconds(20));
    return 1;
  });
  ASSERT_TRUE(other && quick);
  EXPECT_EQ(WaitForWorker(quick, kLongEnough), kWaitSignalled);
  EXPECT_FALSE(other->Finished());
  other->RequestStop();
  EXPECT_EQ(WaitForWorker(other, kLongEnough), kWaitSignalled);
}

TEST(WaitForWorker, NullHandleWaitsOutTheLimit) {
  const std::int64_t start = TickCount();
  EXPECT_EQ(WaitForWorker(nullptr, 50), kWaitTimeout);
  // A null handle waits out the whole limit instead of returning at once.
  EXPECT_GE(TickCount() - start, 50);
}

TEST(WorkerEndedHook, RunsOnTheWorkersThreadAfterItHasFinished) {
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  // The hook records the thread it runs on, under a mutex because it runs on worker threads.
  SetWorkerEndedHook([&] {
    std::lock_guard lock(mutex);
    threads.push_back(std::this_thread::get_id());
  });
  std::thread::id workerThread;
  const WorkerHandle worker = StartWorker([&](int, const std::atomic<bool>&) {
    workerThread = std::this_thread::get_id();
    return 0;
  });
  ASSERT_TRUE(worker);
  ASSERT_EQ(WaitForWorker(worker, kLongEnough), kWaitSignalled);
  // Clearing the hook before the second worker leaves exactly one recorded call, from the first
  // worker's thread.
  SetWorkerEndedHook(nullptr);
  const WorkerHandle unhooked = StartWorker([](int, const std::atomic<bool>&) { return 0; });
  ASSERT_EQ(WaitForWorker(unhooked, kLongEnough), kWaitSignalled);
  std::lock_guard lock(mutex);
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0], workerThread);
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(Workers, RunAtOnceWithTheirArgument) {
  std::atomic<int> seen{-1};
  const WorkerHandle worker = StartWorker(
      [&](int argument, const std::atomic<bool>&) {
        seen = argument;
        return argument + 1;
      },
      41);
  ASSERT_TRUE(worker);
  ASSERT_EQ(WaitForWorker(worker, kLongEnough), kWaitSignalled);
  EXPECT_EQ(seen, 41);
  EXPECT_EQ(worker->ExitCode(), 42);
  // A null routine starts nothing and gives a null handle.
  EXPECT_FALSE(StartWorker(nullptr));
}

TEST(Workers, StopAllAsksRunningWorkersToStopAndJoinsThem) {
  const WorkerHandle a = StartWorker(RunsUntilStopped);
  const WorkerHandle b = StartWorker(RunsUntilStopped);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(RunningWorkerCount(), 2);
  // Both workers honour the flag, so none is left running at the limit and the result is 0.
  EXPECT_EQ(StopAllWorkers(milliseconds(kLongEnough)), 0);
  EXPECT_TRUE(a->Finished() && b->Finished());
  EXPECT_EQ(RunningWorkerCount(), 0);
}

TEST(Workers, StopAllLetsAWorkerThatIgnoresTheFlagRunOnWithoutItsHook) {
  std::atomic<int> hookCalls{0};
  SetWorkerEndedHook([&] { ++hookCalls; });
  std::atomic<bool> release{false};
  const WorkerHandle stubborn = StartWorker([&](int, const std::atomic<bool>&) {
    while (!release) std::this_thread::sleep_for(milliseconds(2));
    return 0;
  });
  ASSERT_TRUE(stubborn);
  testing::internal::CaptureStderr();
  // The routine never reads its flag, so after 20 ms it still runs: StopAllWorkers returns 1 and
  // reports it on stderr.
  EXPECT_EQ(StopAllWorkers(milliseconds(20)), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("1 worker(s) still running"),
            std::string::npos);
  // The flag was set all the same; release then lets the routine end.
  EXPECT_TRUE(stubborn->StopFlag());
  release = true;
  EXPECT_EQ(WaitForWorker(stubborn, kLongEnough), kWaitSignalled);
  EXPECT_EQ(hookCalls, 0);  // left behind at shutdown: it wakes no one
  // A worker started afterwards runs the hook again.
  const WorkerHandle next = StartWorker([](int, const std::atomic<bool>&) { return 0; });
  EXPECT_EQ(WaitForWorker(next, kLongEnough), kWaitSignalled);
  EXPECT_EQ(hookCalls, 1);
  SetWorkerEndedHook(nullptr);
}

}  // namespace
