#include "core/search_loop.h"

#include <algorithm>
#include <mutex>
#include <utility>

// Why the attempts that ended brought nothing, written by their workers.
struct SearchLoop::Failures {
  std::mutex mutex;
  std::string last;
};

namespace {

// A null handle waits out the limit, so a cancel comes in within a slice of the wait.
constexpr int kWaitSliceMs = 50;

}  // namespace

SearchLoop::SearchLoop(SearchPage& slot, SiteProfile profile, SearchTiming timing, int attemptLimit,
                       SearchPoster poster)
    : slot_(slot),
      profile_(std::move(profile)),
      timing_(std::move(timing)),
      attemptLimit_(attemptLimit),
      poster_(poster
                  ? std::move(poster)
                  : SearchPoster([](const SearchAttempt& attempt, const std::atomic<bool>& stop) {
                      return SearchRequest(attempt, &stop);
                    })),
      failures_(std::make_shared<Failures>()) {}

SearchOutcome SearchLoop::Run(const KeywordSource& keyword, const AttemptDone& attemptDone) {
  SearchOutcome outcome;
  searchNumber_ = slot_.BeginSearch();
  while (!cancelled_) {
    WaitForRoom();
    if (cancelled_) break;
    // A page that came while the attempts waited for room ends the search: no more posts.
    if (!slot_.Empty()) {
      outcome.page = slot_.Finish(searchNumber_);
      break;
    }
    const std::int64_t attemptStart = timing_.now();
    StartAttempt(keyword ? keyword() : std::string());
    timing_.wait(current_, kAttemptWaitMs);
    if (cancelled_) break;
    ++outcome.attempts;
    if (attemptDone) attemptDone(outcome.attempts);
    // The page is taken rather than copied: it may be as large as the page limit.
    if (!slot_.Empty()) outcome.page = slot_.Finish(searchNumber_);
    if (!outcome.page.empty() || outcome.attempts == attemptLimit_) break;
    WaitUntil(attemptStart + kAttemptSpacingMs);
  }
  StopWorkers();
  // Checked after the workers' wait too: the window may have been closed during it.
  outcome.cancelled = cancelled_;
  if (cancelled_) outcome.page.clear();
  const std::lock_guard lock(failures_->mutex);
  if (outcome.page.empty()) outcome.lastFailure = failures_->last;
  return outcome;
}

void SearchLoop::Cancel() {
  cancelled_ = true;
  for (const WorkerHandle& worker : workers_) worker->RequestStop();
}

void SearchLoop::StartAttempt(const std::string& keyword) {
  // The worker gets its own copy of what it needs: it never reads a control.
  SearchPage& slot = slot_;
  current_ = StartWorker([&slot, poster = poster_, failures = failures_,
                          attempt = MakeSearchAttempt(profile_, keyword, searchNumber_)](
                             int, const std::atomic<bool>& stop) {
    SearchAnswer answer = poster(attempt, stop);
    if (answer.body.empty()) {
      const std::lock_guard lock(failures->mutex);
      failures->last = std::move(answer.failure);
    } else {
      slot.Deliver(attempt.searchNumber, std::move(answer.body));
    }
    return 0;
  });
  // A worker that could not start leaves a null handle: the wait then runs its full time.
  if (current_) workers_.push_back(current_);
}

// A site that holds every post keeps at most kMaxAttemptsInFlight of them running: the next
// attempt waits for one of them to end.
void SearchLoop::WaitForRoom() {
  for (;;) {
    std::erase_if(workers_, [](const WorkerHandle& worker) { return worker->Finished(); });
    if (cancelled_ || workers_.size() < kMaxAttemptsInFlight) return;
    timing_.wait(workers_.front(), kAttemptWaitMs);
  }
}

// Waits until `deadline`; a Cancel() during it ends the wait within a slice.
void SearchLoop::WaitUntil(std::int64_t deadline) {
  while (!cancelled_) {
    const std::int64_t left = deadline - timing_.now();
    if (left <= 0) return;
    timing_.wait(nullptr, static_cast<int>(std::min<std::int64_t>(left, kWaitSliceMs)));
  }
}

// Answers that come now could no longer be used, and the slot must not be written once the
// run has returned.
void SearchLoop::StopWorkers() {
  for (const WorkerHandle& worker : workers_) worker->RequestStop();
  const std::int64_t deadline = timing_.now() + kWorkerStopGraceMs;
  for (const WorkerHandle& worker : workers_) {
    const std::int64_t left = deadline - timing_.now();
    if (left > 0 && !worker->Finished()) timing_.wait(worker, static_cast<int>(left));
  }
  workers_.clear();
  current_.reset();
}
