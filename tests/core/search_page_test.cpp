/*
 * Tests SearchPage, a slot holding one page of text that search workers write and another thread
 * reads. Replace overwrites the text, Read copies it and leaves it in place, and Take returns it
 * and empties the slot. BeginSearch empties the slot and hands out a rising number; Deliver
 * accepts only non-empty text carrying the latest number, and Finish takes the page and refuses
 * that number's later deliveries. The last test races three writing threads against one reader to
 * check that every read returns a whole page.
 */
#include "core/search_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SearchPage, ReplaceReadAndTake) {
  SearchPage page;
  EXPECT_EQ(page.Read(), "");
  page.Replace("第一页");
  // Replace keeps only the newest text; nothing of the first page remains.
  page.Replace("第二页");
  EXPECT_EQ(page.Read(), "第二页");
  EXPECT_EQ(page.Take(), "第二页");
  EXPECT_EQ(page.Read(), "");
  // Take on an empty slot returns an empty text rather than failing.
  EXPECT_EQ(page.Take(), "");
}

TEST(SearchPage, EachSearchStartsEmptyWithANewNumber) {
  SearchPage page;
  page.Replace("上一次的结果");
  const std::uint64_t first = page.BeginSearch();
  EXPECT_EQ(page.Read(), "");
  // Numbers only have to grow; the test checks "greater", not "one more".
  EXPECT_GT(page.BeginSearch(), first);
}

TEST(SearchPage, DeliverTakesOnlyNonEmptyAnswersOfTheLatestSearch) {
  SearchPage page;
  const std::uint64_t earlier = page.BeginSearch();
  const std::uint64_t latest = page.BeginSearch();
  // An answer tagged with an earlier number is refused even though that search was never finished.
  EXPECT_FALSE(page.Deliver(earlier, "旧的"));
  EXPECT_EQ(page.Read(), "");
  EXPECT_TRUE(page.Deliver(latest, "新的"));
  EXPECT_FALSE(page.Deliver(latest, ""));  // a failed attempt keeps what another one brought
  EXPECT_EQ(page.Read(), "新的");
  EXPECT_TRUE(page.Deliver(latest, "更新的"));
  EXPECT_EQ(page.Read(), "更新的");
}

TEST(SearchPage, FinishTakesThePageAndRefusesTheSearchsLaterAnswers) {
  SearchPage page;
  const std::uint64_t search = page.BeginSearch();
  EXPECT_TRUE(page.Empty());
  ASSERT_TRUE(page.Deliver(search, "第一页"));
  EXPECT_FALSE(page.Empty());
  EXPECT_EQ(page.Finish(search), "第一页");
  EXPECT_TRUE(page.Empty());
  EXPECT_FALSE(page.Deliver(search, "迟到的"));
  EXPECT_TRUE(page.Empty());
  EXPECT_EQ(page.Finish(search - 1), "");  // no longer the latest search
  const std::uint64_t next = page.BeginSearch();
  // A new BeginSearch opens deliveries again under a fresh number.
  EXPECT_TRUE(page.Deliver(next, "下一次"));
  EXPECT_EQ(page.Read(), "下一次");
}

// Workers replace the page while the window thread reads it: every read sees one whole page.
TEST(SearchPage, ReadersNeverSeeAHalfReplacedPage) {
  SearchPage page;
  std::atomic<bool> done{false};
  std::vector<std::thread> workers;
  for (char c : {'a', 'b', 'c'}) {
    workers.emplace_back([&, c] {
      // Each text is one letter repeated, with lengths cycling from 1000 to 1006, so a torn read
      // would show a second letter.
      for (int i = 0; i < 2000; ++i) page.Replace(std::string(1000 + i % 7, c));
    });
  }
  std::thread stopper([&] {
    for (auto& worker : workers) worker.join();
    done = true;
  });
  int reads = 0;
  // The loop runs at least once, so the check still happens if the writers finish before the first
  // read.
  while (!done || reads == 0) {
    const std::string text = page.Read();
    ++reads;
    if (text.empty()) continue;
    // Any character that differs from the first would mean the read mixed two pages.
    ASSERT_EQ(text.find_first_not_of(text[0]), std::string::npos);
  }
  stopper.join();
  // Whatever worker wrote last, its text is at least 1000 characters long and stays in the slot.
  EXPECT_GE(page.Take().size(), 1000u);
}

}  // namespace
