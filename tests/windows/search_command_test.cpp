// The search command of MainWindow, driven through its button against the demo site.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/search_request.h"
#include "demo/demo_catalogue.h"
#include "tests/windows/main_window_fixture.h"
#include "text/code_page.h"

namespace {

using SearchCommand = MainWindowOnDemo;

// The row the window shows for a book of the demo catalogue (the site speaks UTF-8).
ResultRow ShownRow(const DemoBook& book, const std::string& hostPort) {
  return {Utf8ToGbk(book.name),
          Utf8ToGbk(book.author),
          Utf8ToGbk(book.intro),
          "http://" + hostPort + "/txt/" + book.pageId + ".html",
          Utf8ToGbk(DemoSizeText(book.size)),
          book.date};
}

// The pacing itself is tested on the search loop; here the window shows it, on a fake clock.
TEST_F(SearchCommand, AnAnswerToTheFirstPostTakesOneAttempt) {
  // On the fake clock, an attempt whose first answer holds results needs no wait, which is why the
  // time label must read exactly 0 ms.
  UseFakeClock();
  Search("红楼");
  EXPECT_EQ(Attempts(), "次数：1");
  EXPECT_EQ(ControlText(kMainWindow, kMainTimeLabel), "共用了0毫秒");
  EXPECT_EQ(Names(), std::vector<std::string>{"红楼梦"});
  EXPECT_TRUE(Button()->isEnabled());
}

TEST_F(SearchCommand, EmptyAnswersAreRetriedOnceASecond) {
  UseFakeClock();
  // The first two posts get empty answers and the third gets the page, so the search takes three
  // attempts, three posts and two one-second waits (2000 ms).
  demo_.SetEmptySearchAnswers(2);
  Search("水浒");
  EXPECT_EQ(Attempts(), "次数：3");
  EXPECT_EQ(demo_.SearchPostCount(), 3);
  EXPECT_EQ(ElapsedShown(), 2000);  // each early failure waits out its second
  EXPECT_EQ(Names(), std::vector<std::string>{"水浒传"});
}

TEST_F(SearchCommand, ARefusingSiteIsTriedOnceASecond) {
  UseFakeClock();
  // While refusing, attempts at 0, 1000 and 2000 ms reach no post; the one at 3000 ms runs after
  // the callback turns refusing off, so the site counts a single post against four attempts.
  ASSERT_TRUE(demo_.SetRefusing(true));
  std::string afterThreeSeconds;
  After(3000, [&] {
    afterThreeSeconds = Attempts();
    ASSERT_TRUE(demo_.SetRefusing(false));  // the next attempt gets its answer
  });
  Search("三国");
  EXPECT_EQ(afterThreeSeconds, "次数：3");
  EXPECT_EQ(Attempts(), "次数：4");
  EXPECT_EQ(demo_.SearchPostCount(), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"三国演义"});
}

// A keyword typed into the box and the exact form body the site must receive for it.
struct BodyCase {
  const char* name;
  std::string keyword;
  std::string body;
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class SearchFormBody : public MainWindowOnDemo, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(SearchFormBody, ReachesTheSiteExactly) {
  Search(GetParam().keyword);
  EXPECT_EQ(demo_.SearchBodies(), std::vector<std::string>{GetParam().body});
}

// Every keyword byte is percent-encoded, ASCII letters included ('a' becomes %61); Chinese goes
// out as UTF-8; an empty keyword leaves "keyboard=" with no value; the other fields stay the same
// in each case.
INSTANTIATE_TEST_SUITE_P(
    Keywords, SearchFormBody,
    ::testing::Values(
        BodyCase{"ascii_letters_encoded_too", "ab",
                 "classid=0&show=title&keyboard=%61%62&Submit22=%E6%90%9C%E7%B4%A2"},
        BodyCase{"chinese_as_utf8", "小说",
                 "classid=0&show=title&keyboard=%E5%B0%8F%E8%AF%B4&Submit22=%E6%90%9C%E7%B4%A2"},
        BodyCase{"empty", "", "classid=0&show=title&keyboard=&Submit22=%E6%90%9C%E7%B4%A2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The site is asked for three matches, and the rows must follow the catalogue's first three books
// in order.
TEST_F(SearchCommand, ThreeMatchesGiveThreeRowsOfSixCellsInOrder) {
  DemoSiteOptions options = demo_.Options();
  options.searchResultCount = 3;
  ASSERT_TRUE(demo_.SetOptions(options));
  Search("红楼");  // the site writes the first title as <em>红楼</em>梦
  const std::vector<DemoBook> books = demo_.Catalogue();
  ASSERT_GE(books.size(), 3u);
  EXPECT_EQ(Rows(), (std::vector<ResultRow>{ShownRow(books[0], demo_.HostPort()),
                                            ShownRow(books[1], demo_.HostPort()),
                                            ShownRow(books[2], demo_.HostPort())}));
  // The highlight tags must be gone both from the shown name and from the page kept in
  // g_searchPage.
  EXPECT_EQ(Rows()[0][kColumnName], "红楼梦");
  EXPECT_EQ(g_searchPage.Read().find("<em>"), std::string::npos);  // cleaned in place
}

// With 10,000 matches the test expects the catalogue to repeat, so row 9,999 shows books[9999 %
// size]; for a catalogue of 7 books that is books[3].
TEST_F(SearchCommand, ALargePageFillsEveryRow) {
  DemoSiteOptions options = demo_.Options();
  options.searchResultCount = 10'000;
  ASSERT_TRUE(demo_.SetOptions(options));
  Search("红楼");
  ASSERT_EQ(RowCount(kMainWindow, kMainResultList), 10'000);
  const std::vector<DemoBook> books = demo_.Catalogue();
  const DemoBook& last = books[9'999 % books.size()];
  for (int column = 0; column < kResultColumns; ++column) {
    EXPECT_EQ(GetCell(kMainWindow, kMainResultList, 9'999, column),
              ShownRow(last, demo_.HostPort())[column]);
  }
}

// The keyword is changed at 300 ms, while the first empty answer is waited out; the first post
// still carries 西游, both retries carry 水浒, and the result is 水浒传.
TEST_F(SearchCommand, AKeywordEditedDuringASearchIsUsedFromTheNextAttemptOn) {
  UseFakeClock();
  demo_.SetEmptySearchAnswers(2);
  After(300, [] { SetControlText(kMainWindow, kMainKeywordBox, "水浒"); });
  Search("西游");
  EXPECT_EQ(demo_.SearchBodies(), (std::vector<std::string>{SearchBody(SiteProfile(), "西游"),
                                                            SearchBody(SiteProfile(), "水浒"),
                                                            SearchBody(SiteProfile(), "水浒")}));
  EXPECT_EQ(Names(), std::vector<std::string>{"水浒传"});
}

TEST_F(SearchCommand, TheButtonIsDisabledAndTheListEmptiedWhileASearchRuns) {
  Search("演义");
  ASSERT_EQ(RowCount(kMainWindow, kMainResultList), 2);
  // Clearing the records here keeps the first search's post out of the count checked below.
  demo_.ClearRecords();
  UseFakeClock();
  bool enabledDuring = true;
  int rowsDuring = -1;
  // The callback runs while the second search is under way, so it sees the disabled button and the
  // emptied list, and its click must not start another post.
  After(0, [&] {
    enabledDuring = Button()->isEnabled();
    rowsDuring = RowCount(kMainWindow, kMainResultList);
    QTest::mouseClick(Button(), Qt::LeftButton);  // refused while the search runs
  });
  Search("红楼");
  EXPECT_FALSE(enabledDuring);
  EXPECT_EQ(rowsDuring, 0);
  EXPECT_EQ(demo_.SearchPostCount(), 1);
  EXPECT_TRUE(Button()->isEnabled());
  EXPECT_EQ(Names(), std::vector<std::string>{"红楼梦"});
}

// An id is taken before the search starts, so the new search holds a newer one and the page
// delivered for the older id at 500 ms is refused.
TEST_F(SearchCommand, ALatePageOfAnEarlierSearchIsDropped) {
  UseFakeClock();
  // A worker of an earlier search whose answer arrives while the next search runs.
  const std::uint64_t earlier = g_searchPage.BeginSearch();
  bool delivered = true;
  After(500, [&] { delivered = g_searchPage.Deliver(earlier, "<html>late page</html>"); });
  // Two empty answers keep the new search waiting past 500 ms, so the late page arrives while it
  // is still running.
  demo_.SetEmptySearchAnswers(2);  // the new search is still waiting when the late page comes
  Search("水浒");
  EXPECT_FALSE(delivered);
  EXPECT_EQ(Attempts(), "次数：3");
  EXPECT_EQ(Names(), std::vector<std::string>{"水浒传"});
}

// --- stopping a search, and no search without a site ---

TEST_F(SearchCommand, EscStopsARunningSearchWhereverTheFocusIs) {
  // Each focus target gets its own run, with records cleared, so each run's counts start from
  // zero.
  for (const std::string_view focus : {kMainKeywordBox, kMainResultList}) {
    // With this many empty answers only Esc can end the search; at 300 ms it is still in its first
    // wait, which is why 次数：1 is expected.
    demo_.SetEmptySearchAnswers(1'000'000);  // the site never answers with a page
    demo_.ClearRecords();
    std::string shownAtEsc;
    After(300, [&] {
      shownAtEsc = Attempts();
      QTest::keyClick(FindControl(kMainWindow, focus), Qt::Key_Escape);
    });
    Search("西游");
    EXPECT_EQ(shownAtEsc, "次数：1") << focus;
    EXPECT_EQ(Attempts(), shownAtEsc) << focus;  // the attempts shown stay
    EXPECT_EQ(ControlText(kMainWindow, kMainTimeLabel), kSearchStoppedText) << focus;
    EXPECT_TRUE(Button()->isEnabled()) << focus;
    EXPECT_EQ(RowCount(kMainWindow, kMainResultList), 0) << focus;
    EXPECT_EQ(demo_.SearchPostCount(), 1) << focus;
  }
  // A stopped search leaves nothing behind: the next one runs as usual.
  demo_.SetEmptySearchAnswers(0);
  Search("西游");
  EXPECT_EQ(Names(), std::vector<std::string>{"西游记"});
  EXPECT_GE(ElapsedShown(), 0);
}

// With no search running, Esc must leave the time label and the rows as the finished search left
// them.
TEST_F(SearchCommand, EscWithoutASearchChangesNothing) {
  Search("西游");
  const std::string shown = ControlText(kMainWindow, kMainTimeLabel);
  QTest::keyClick(FindControl(kMainWindow, kMainKeywordBox), Qt::Key_Escape);
  EXPECT_EQ(ControlText(kMainWindow, kMainTimeLabel), shown);
  EXPECT_EQ(Names(), std::vector<std::string>{"西游记"});
}

// The placeholder host is no site: "搜索" says how to set one and posts nothing.
class SearchWithoutSite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings file is written into the swapped temporary folder before InitGlobals reads it,
    // and the window is built only after the globals exist.
    temporary_.Folder().Write("z.ini", "[.]\r\n.=1\r\n");
    InitGlobals();
    window_ = std::make_unique<MainWindow>(SiteProfile{});
    window_->Load();
  }
  void TearDown() override {
    // The window is destroyed before the globals are released, in the reverse of the order SetUp
    // made them.
    window_.reset();
    ReleaseGlobals();
  }

  TemporaryFolderSwap temporary_;
  NoticeWatcher notices_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(SearchWithoutSite, SaysHowToSetOneAndSearchesNothing) {
  SetControlText(kMainWindow, kMainKeywordBox, "西游");
  QTest::mouseClick(FindControl(kMainWindow, kMainSearchButton), Qt::LeftButton);
  // Exactly one notice is expected; it must name the missing site, the key and section to set, the
  // demo command line and the default settings file.
  ASSERT_EQ(notices_.Seen().size(), 1u);
  const std::string& text = notices_.Seen()[0].text;
  for (const std::string_view part :
       {std::string_view("还没有设置小说网站"), std::string_view("NovelHost="),
        std::string_view("[Site]"), std::string_view("novelfetch --demo")}) {
    EXPECT_NE(text.find(part), std::string::npos) << GbkToUtf8(text);
  }
  EXPECT_NE(text.find(DefaultSiteConfigFile()), std::string::npos) << GbkToUtf8(text);
  // No attempt was made, so the counter stays at zero, the button stays usable and no time is
  // shown.
  EXPECT_EQ(StatusText(kMainWindow, kMainStatusBar), "次数：0");
  EXPECT_TRUE(FindControl(kMainWindow, kMainSearchButton)->isEnabled());
  EXPECT_EQ(ControlText(kMainWindow, kMainTimeLabel), "");
}

}  // namespace
