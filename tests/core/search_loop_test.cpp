// The attempt loop on a fake clock: pacing, retries, limits, cancelling, and how many posts
// it keeps running at once. The posts are fake too; SearchRequest against real servers is
// tested on its own.
#include "core/search_loop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"

namespace {

// A site as the loop sees it: each post answers `answerAfterMs` after it starts (never when
// negative) with `body` for post number `n` (from 1); it records when each post started.
class FakeSite {
 public:
  FakeClock clock;
  std::function<std::string(int n)> body = [](int) { return std::string("<html>page</html>"); };
  std::function<std::int64_t(int n)> answerAfterMs = [](int) { return std::int64_t{0}; };

  SearchPoster Poster() {
    return [this](const SearchAttempt& attempt, const std::atomic<bool>& stop) {
      int n = 0;
      {
        const std::lock_guard lock(mutex_);
        starts_.push_back(clock.Now());
        keywords_.push_back(attempt.body);
        n = static_cast<int>(starts_.size());
      }
      const std::int64_t after = answerAfterMs(n);
      const std::int64_t start = clock.Now();
      clock.SleepUntil(after < 0 ? FakeClock::kForever : start + after, stop);
      if (stop.load()) return SearchAnswer{"", "aborted"};
      std::string page = body(n);
      return SearchAnswer{page, page.empty() ? "connection refused" : ""};
    };
  }

  SearchTiming Timing() {
    return {
        [this] { return clock.Now(); },
        [this](const WorkerHandle& worker, int limitMs) { return clock.Wait(worker, limitMs); }};
  }

  std::vector<std::int64_t> Starts() {
    const std::lock_guard lock(mutex_);
    return starts_;
  }
  std::vector<std::string> Bodies() {
    const std::lock_guard lock(mutex_);
    return keywords_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::int64_t> starts_;
  std::vector<std::string> keywords_;
};

SiteProfile Profile() {
  SiteProfile profile;
  profile.searchBody = "q={keyword}";
  return profile;
}

SearchOutcome RunSearch(FakeSite& site, int attemptLimit = 0, std::vector<int>* counted = nullptr,
                        SearchLoop** loopOut = nullptr) {
  SearchPage slot;
  slot.Replace("an answer from before");
  SearchLoop loop(slot, Profile(), site.Timing(), attemptLimit, site.Poster());
  if (loopOut) *loopOut = &loop;
  SearchOutcome outcome = loop.Run([] { return std::string("ab"); },
                                   [&](int attempts) {
                                     if (counted) counted->push_back(attempts);
                                   });
  EXPECT_EQ(RunningWorkerCount(), 0);  // every worker has ended before Run returned
  return outcome;
}

TEST(SearchLoop, ASiteAnsweringIn300MsTakesOneAttempt) {
  FakeSite site;
  site.answerAfterMs = [](int) { return std::int64_t{300}; };
  std::vector<int> counted;
  const SearchOutcome outcome = RunSearch(site, 0, &counted);
  EXPECT_EQ(outcome.attempts, 1);
  EXPECT_EQ(outcome.page, "<html>page</html>");
  EXPECT_EQ(site.clock.Now(), 300);
  EXPECT_EQ(counted, std::vector<int>{1});
  EXPECT_EQ(site.Bodies(), std::vector<std::string>{"q=%61%62"});
}

TEST(SearchLoop, ASiteAnsweringAfter2500MsEndsAtTheThirdAttempt) {
  FakeSite site;
  site.answerAfterMs = [](int) { return std::int64_t{2500}; };
  const SearchOutcome outcome = RunSearch(site);
  EXPECT_EQ(outcome.attempts, 3);
  EXPECT_EQ(outcome.page, "<html>page</html>");
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000, 2000}));
  EXPECT_EQ(site.clock.Now(), 3000);  // the first page ends the loop at the next test
}

TEST(SearchLoop, EmptyAnswersAreTriedAgainAboutOnceASecond) {
  FakeSite site;
  site.body = [](int n) { return n < 3 ? std::string() : std::string("page"); };
  const SearchOutcome outcome = RunSearch(site);
  EXPECT_EQ(outcome.attempts, 3);
  EXPECT_EQ(outcome.page, "page");
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000, 2000}));
}

TEST(SearchLoop, StopsAtTheAttemptLimitAndSaysWhyTheLastFailed) {
  FakeSite site;
  site.body = [](int) { return std::string(); };
  std::vector<int> counted;
  const SearchOutcome outcome = RunSearch(site, 2, &counted);
  EXPECT_EQ(outcome.attempts, 2);
  EXPECT_EQ(outcome.page, "");
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.lastFailure, "connection refused");
  EXPECT_EQ(counted, (std::vector<int>{1, 2}));
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000}));
  EXPECT_EQ(site.clock.Now(), 1000);  // nothing waits after the last attempt
}

TEST(SearchLoop, KeepsAtMostFourPostsRunning) {
  FakeSite site;
  site.answerAfterMs = [](int) { return std::int64_t{-1}; };  // the site holds every post
  SearchLoop* loop = nullptr;
  site.clock.onWait = [&](std::int64_t now) {
    if (now >= 20'000 && loop) loop->Cancel();
  };
  const SearchOutcome outcome = RunSearch(site, 0, nullptr, &loop);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.attempts, kMaxAttemptsInFlight);
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000, 2000, 3000}));
}

TEST(SearchLoop, AFifthPostStartsOnceOneOfTheFourHasEnded) {
  FakeSite site;
  // The first post answers empty after 6 s; the others hold, then the fifth answers at once.
  site.answerAfterMs = [](int n) { return n == 1 ? std::int64_t{6000} : n == 5 ? 0 : -1; };
  site.body = [](int n) { return n == 5 ? std::string("page") : std::string(); };
  const SearchOutcome outcome = RunSearch(site);
  EXPECT_EQ(outcome.page, "page");
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000, 2000, 3000, 6000}));
}

TEST(SearchLoop, APageThatComesWhileFourPostsRunEndsTheSearchWithoutAFifth) {
  FakeSite site;
  // The first post answers after 6 s; the others hold.
  site.answerAfterMs = [](int n) { return n == 1 ? std::int64_t{6000} : std::int64_t{-1}; };
  site.body = [](int n) { return n == 1 ? std::string("page") : std::string(); };
  const SearchOutcome outcome = RunSearch(site);
  EXPECT_EQ(outcome.page, "page");
  EXPECT_EQ(outcome.attempts, kMaxAttemptsInFlight);
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000, 2000, 3000}));
  EXPECT_EQ(site.clock.Now(), 6000);
}

// The page is taken out of the slot, not copied: a page as large as the page limit is held
// once (the slot refuses the search's later answers: SearchPage's own test).
TEST(SearchLoop, TakesThePageOutOfTheSlot) {
  FakeSite site;
  site.answerAfterMs = [](int n) { return n == 1 ? std::int64_t{1500} : std::int64_t{-1}; };
  SearchPage slot;
  SearchLoop loop(slot, Profile(), site.Timing(), 0, site.Poster());
  const SearchOutcome outcome = loop.Run([] { return std::string("ab"); });
  EXPECT_EQ(outcome.page, "<html>page</html>");
  EXPECT_EQ(outcome.attempts, 2);
  EXPECT_EQ(site.Starts(), (std::vector<std::int64_t>{0, 1000}));
  EXPECT_TRUE(slot.Empty());
}

TEST(SearchLoop, CancelEndsTheSearchAtOnceAndStopsItsPosts) {
  FakeSite site;
  site.answerAfterMs = [](int) { return std::int64_t{-1}; };
  SearchLoop* loop = nullptr;
  site.clock.onWait = [&](std::int64_t now) {
    if (now >= 0 && loop) loop->Cancel();
  };
  std::vector<int> counted;
  const SearchOutcome outcome = RunSearch(site, 0, &counted, &loop);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.attempts, 0);
  EXPECT_EQ(outcome.page, "");
  EXPECT_TRUE(counted.empty());
  EXPECT_EQ(site.Starts().size(), 1u);
  EXPECT_LT(site.clock.Now(), kAttemptWaitMs);  // did not wait out the attempt
}

}  // namespace
