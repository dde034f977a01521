/*
 * Tests WaitPumping, which waits for a worker to end while still handling the window thread's
 * events, and WaitForEvents, which a worker's end must wake. EndsAfter builds routines of a chosen
 * length that return 7 and honour the stop flag. TimedWait measures each wait with TickCount, and
 * AwaitEnd keeps a worker from outliving its test.
 */
#include "sys/wait_pumping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "sys/tick_count.h"
#include "sys/window_layer.h"

namespace {

using std::chrono::milliseconds;

// A routine that ends after `ms`, or earlier when asked to stop.
WorkerRoutine EndsAfter(int ms) {
  return [ms](int, const std::atomic<bool>& stop) {
    const auto end = std::chrono::steady_clock::now() + milliseconds(ms);
    while (!stop && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(2));
    }
    return 7;
  };
}

// Blocks until the worker has ended (bounded), so no test leaves one behind.
void AwaitEnd(const WorkerHandle& worker) {
  // At most 500 sleeps of 10 ms, about five seconds, before the assertion fails.
  for (int i = 0; i < 500 && !worker->Finished(); ++i)
    std::this_thread::sleep_for(milliseconds(10));
  ASSERT_TRUE(worker->Finished());
}

struct Timed {
  int result;
  std::int64_t elapsedMs;
};

Timed TimedWait(const WorkerHandle& worker, int limitMs) {
  const std::int64_t start = TickCount();
  const int result = WaitPumping(worker, limitMs);
  return {result, TickCount() - start};
}

TEST(WaitPumping, ReturnsWhenTheWorkerEnds) {
  const WorkerHandle worker = StartWorker(EndsAfter(200));
  ASSERT_TRUE(worker);
  const Timed wait = TimedWait(worker, 1000);
  EXPECT_EQ(wait.result, kWaitSignalled);
  EXPECT_GE(wait.elapsedMs, 150);
  // Staying under 900 ms, below the 1000 ms limit, shows the wait ended with the worker and not at
  // the limit.
  EXPECT_LT(wait.elapsedMs, 900);
  EXPECT_EQ(worker->ExitCode(), 7);
}

TEST(WaitPumping, GivesUpAtTheLimitAndTheWorkerRunsOn) {
  const WorkerHandle worker = StartWorker(EndsAfter(1500));
  ASSERT_TRUE(worker);
  const Timed wait = TimedWait(worker, 300);
  EXPECT_EQ(wait.result, kWaitTimeout);
  EXPECT_GE(wait.elapsedMs, 300);
  EXPECT_LT(wait.elapsedMs, 1200);
  // A time-out leaves the worker running, so it is asked to stop and awaited here.
  EXPECT_FALSE(worker->Finished());
  worker->RequestStop();
  AwaitEnd(worker);
}

TEST(WaitPumping, AWorkerEndingInThePassThatReachesTheLimitIsATimeout) {
  // The first pass handles an event that keeps the window thread busy past the limit; the
  // worker ends meanwhile, in that same pass.
  QTimer::singleShot(0, [] { std::this_thread::sleep_for(milliseconds(400)); });
  const WorkerHandle worker = StartWorker(EndsAfter(50));
  ASSERT_TRUE(worker);
  // The 400 ms event runs past the 200 ms limit while the 50 ms worker ends, and the test expects
  // the limit to win: a time-out, though the worker has finished.
  const Timed wait = TimedWait(worker, 200);
  EXPECT_TRUE(worker->Finished());
  EXPECT_EQ(wait.result, kWaitTimeout);
}

TEST(WaitPumping, NullHandleHandlesEventsUntilTheLimit) {
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);  // events keep arriving, as mouse moves would
  // With no worker the call only handles events until the limit; 300 ms of a 10 ms timer gives far
  // more than the 5 ticks required.
  const Timed wait = TimedWait(nullptr, 300);
  EXPECT_EQ(wait.result, kWaitTimeout);
  EXPECT_GE(wait.elapsedMs, 300);
  EXPECT_LT(wait.elapsedMs, 1200);
  EXPECT_GE(ticks, 5);
}

TEST(WaitPumping, HandlesEventsPostedDuringTheWait) {
  bool posted = false;
  bool handled = false;
  QTimer::singleShot(50, [&] {
    posted = true;
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
  });
  const WorkerHandle worker = StartWorker(EndsAfter(300));
  ASSERT_TRUE(worker);
  // The queued call is posted from a timer after the wait has begun, so handled shows the wait
  // also serves events posted during it.
  EXPECT_EQ(WaitPumping(worker, 2000), kWaitSignalled);
  EXPECT_TRUE(posted);
  EXPECT_TRUE(handled);
}

TEST(WaitPumping, AnEndedWorkerReturnsAtOnce) {
  const WorkerHandle worker = StartWorker(EndsAfter(0));
  AwaitEnd(worker);
  const Timed wait = TimedWait(worker, 1000);
  EXPECT_EQ(wait.result, kWaitSignalled);
  EXPECT_LT(wait.elapsedMs, 500);
}

TEST(WaitPumping, AWorkerStartedAfterStopAllStillWakesTheWait) {
  const WorkerHandle stubborn = StartWorker([](int, const std::atomic<bool>&) {
    std::this_thread::sleep_for(milliseconds(300));
    return 0;
  });
  ASSERT_TRUE(stubborn);
  // The worker ignores the stop flag, so StopAllWorkers returns 1 for it; the test then checks
  // that a worker started afterwards still wakes WaitPumping.
  EXPECT_EQ(StopAllWorkers(milliseconds(20)), 1);
  AwaitEnd(stubborn);
  const WorkerHandle next = StartWorker(EndsAfter(100));
  EXPECT_EQ(WaitPumping(next, 2000), kWaitSignalled);
}

TEST(WaitForEvents, AWorkersEndWakesIt) {
  const WorkerHandle worker = StartWorker(EndsAfter(100));
  ASSERT_TRUE(worker);
  // The loop repeats in case a call returns for some other event before the worker ends, and the
  // 5000 ms bound keeps it from running forever.
  const std::int64_t start = TickCount();
  while (!worker->Finished() && TickCount() - start < 5000) WaitForEvents(5000);
  EXPECT_TRUE(worker->Finished());
  EXPECT_LT(TickCount() - start, 4000);  // woken by the end, not by the limit
}

}  // namespace
