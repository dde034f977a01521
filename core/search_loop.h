#pragma once
// The search command's attempts, shared by the windows and the command line. Each attempt
// reads the keyword, starts a worker that posts the form and waits for it while the caller's
// own work goes on (the window handles its events); attempts follow one another until the site
// answers. How it waits and what time it is are handed in: the window passes WaitPumping, the
// command line a plain wait, tests a fake clock. Runs on one thread, the caller's.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/search_page.h"
#include "core/search_request.h"
#include "core/site_profile.h"
#include "sys/worker.h"

// Longest wait for one attempt's worker.
inline constexpr int kAttemptWaitMs = 1000;
// An attempt that ended early without a page is followed by the next one no sooner than this
// after its own start, so a site that refuses at once is not flooded.
inline constexpr int kAttemptSpacingMs = 1000;
// How long the end of a search waits for its workers once they have been told to stop.
inline constexpr int kWorkerStopGraceMs = 1500;
// Attempts whose post is still running at most: a slow site is not asked a fifth time at once.
inline constexpr int kMaxAttemptsInFlight = 4;

// How the search waits, and the time.
struct SearchTiming {
  // Milliseconds on a steady clock.
  std::function<std::int64_t()> now;
  // WaitPumping's promise: returns once `worker` has ended or `limitMs` have passed, whichever
  // comes first (a null worker waits out the limit), doing the caller's work meanwhile.
  std::function<int(const WorkerHandle& worker, int limitMs)> wait;
};

// The post of one attempt, run on a worker (SearchRequest unless a test gives another).
using SearchPoster = std::function<SearchAnswer(const SearchAttempt&, const std::atomic<bool>&)>;

struct SearchOutcome {
  std::string page;         // the first answer's body (UTF-8); "" when none came
  int attempts = 0;         // attempts counted (a cancelled one is not)
  bool cancelled = false;   // Cancel() came during the run; any page is then dropped
  std::string lastFailure;  // why the last attempt that ended brought no answer (English)
};

class SearchLoop {
 public:
  // Called on the caller's thread at each attempt's start: the keyword to post.
  using KeywordSource = std::function<std::string()>;
  // Called after each attempt's wait, with the number of attempts so far.
  using AttemptDone = std::function<void(int attempts)>;

  // Answers go to `slot`, which must outlive every worker of the run (the program's
  // g_searchPage does). `attemptLimit` 0 lets attempts go on until a page arrives.
  SearchLoop(SearchPage& slot, SiteProfile profile, SearchTiming timing, int attemptLimit = 0,
             SearchPoster poster = {});
  SearchLoop(const SearchLoop&) = delete;
  SearchLoop& operator=(const SearchLoop&) = delete;

  // Runs one search: starts it in `slot` (emptying the page), then attempts until a page
  // arrives, the limit is reached or Cancel() is called. The page is taken out of `slot`
  // (SearchPage::Finish: the slot is left empty and refuses the search's later answers). A
  // page that arrives while the attempts wait for room ends the search without another post.
  // Its workers still running at the end are told to stop and waited for (at most
  // kWorkerStopGraceMs).
  SearchOutcome Run(const KeywordSource& keyword, const AttemptDone& attemptDone = {});

  // From work done inside Run's waits: the search ends at once, without another callback, and
  // its workers' transfers are aborted.
  void Cancel();
  bool Cancelled() const { return cancelled_; }

 private:
  struct Failures;

  void StartAttempt(const std::string& keyword);
  void WaitForRoom();
  void WaitUntil(std::int64_t deadline);
  void StopWorkers();

  SearchPage& slot_;
  SiteProfile profile_;
  SearchTiming timing_;
  int attemptLimit_ = 0;
  SearchPoster poster_;
  std::uint64_t searchNumber_ = 0;
  bool cancelled_ = false;
  WorkerHandle current_;
  std::vector<WorkerHandle> workers_;  // started by this run and perhaps still running
  std::shared_ptr<Failures> failures_;
};
