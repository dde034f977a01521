// MainWindow as its form gives it, its two window handlers, and closing it during a search.
#include "app/windows/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "sys/ini_file.h"
#include "sys/qt_text.h"
#include "sys/tick_count.h"
#include "sys/worker.h"
#include "tests/support/raw_http_server.h"
#include "tests/windows/main_window_fixture.h"
#include "tests/windows/run_program.h"
#include "web/web_settings.h"

namespace {

using MainWindowForm = MainWindowOnDemo;

// A control's name and the rectangle the form gives it, in its parent's coordinates, since that is
// what geometry() reports.
struct ControlPlace {
  std::string_view name;
  QRect rect;
};

TEST_F(MainWindowForm, ControlsSitWhereTheFormPutsThem) {
  // frameGeometry() includes the window frame, so this is the outer size of the window, not its
  // client area.
  EXPECT_EQ(window_->frameGeometry().size(), QSize(698, 490));
  const std::vector<ControlPlace> places = {{kMainKeywordBox, {8, 8, 104, 24}},
                                            {kMainSearchButton, {120, 8, 56, 24}},
                                            {kMainTimeLabel, {184, 8, 96, 24}},
                                            {kMainResultList, {8, 40, 676, 400}},
                                            {kMainStatusBar, {8, 441, 694, 20}}};
  // Each control is looked up by name; its class name is printed on a failure to show which kind
  // of widget was found under that name.
  for (const ControlPlace& place : places) {
    EXPECT_EQ(FindControl(kMainWindow, place.name)->geometry(), place.rect)
        << FindControl(kMainWindow, place.name)->metaObject()->className();
  }
  // A null cast result means the form made the control from a different widget class.
  EXPECT_TRUE(qobject_cast<QLineEdit*>(FindControl(kMainWindow, kMainKeywordBox)));
  EXPECT_TRUE(qobject_cast<QLabel*>(FindControl(kMainWindow, kMainTimeLabel)));
  EXPECT_TRUE(qobject_cast<QStatusBar*>(FindControl(kMainWindow, kMainStatusBar)));
}

TEST_F(MainWindowForm, StartsEmptyWithTheButtonEnabledAndNoAttempts) {
  EXPECT_EQ(window_->windowTitle(), QString());
  EXPECT_EQ(ControlText(kMainWindow, kMainKeywordBox), "");
  EXPECT_EQ(ControlText(kMainWindow, kMainSearchButton), "搜索");
  EXPECT_TRUE(IsEnabled(kMainWindow, kMainSearchButton));
  EXPECT_EQ(ControlText(kMainWindow, kMainTimeLabel), "");
  EXPECT_EQ(RowCount(kMainWindow, kMainResultList), 0);
  // Attempts() reads the status bar, which shows a count of zero before any search has run.
  EXPECT_EQ(Attempts(), "次数：0");
}

// The column widths add up to 676 (150+125+100+100+100+101), the same width the form gives the
// list.
TEST_F(MainWindowForm, TheResultListHasSixColumnsAndTakesSeveralRows) {
  auto* list = qobject_cast<QTreeWidget*>(FindControl(kMainWindow, kMainResultList));
  ASSERT_TRUE(list);
  const std::vector<std::pair<std::string, int>> columns = {
      {"名称", 150}, {"作者", 125}, {"简介", 100}, {"地址", 100}, {"日期", 100}, {"大小", 101}};
  ASSERT_EQ(list->columnCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(FromQString(list->headerItem()->text(i)), columns[i].first);
    EXPECT_EQ(list->header()->sectionSize(i), columns[i].second) << columns[i].first;
  }
  // Extended selection of whole rows lets the user pick several rows at once.
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  // The family is compared as UTF-8 through FromQString, so the check matches the characters and
  // not the raw QString.
  EXPECT_EQ(FromQString(list->font().family()), "新宋体");
  EXPECT_EQ(list->font().pixelSize(), 14);
  EXPECT_EQ(list->font().weight(), QFont::Normal);
  EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::white));
}

// Set once the window has painted, so the first paint does not wait for its decoding.
TEST_F(MainWindowForm, CarriesTheApplicationIconOnceShown) {
  // The icon arrives after the first paint, so the test polls for up to 5000 ms instead of reading
  // it at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->windowIcon().isNull(); }, 5000));
  const QIcon icon = window_->windowIcon();
  // 256×256 must be one of the icon's own sizes, and a pixmap asked for at that size must come
  // back at full size.
  EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
  EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

// --- the created handler ---

class MainWindowCreated : public ::testing::Test {
 protected:
  // A marker value of 1 counts as the first-run notice already seen, so none of these windows
  // shows it.
  void SetUp() override { temporary_.Folder().Write("z.ini", "[.]\r\n.=1\r\n"); }

  TemporaryFolderSwap temporary_;
  NoticeWatcher notices_;
  OpenedPages pages_;  // stands in for the browser
};

TEST_F(MainWindowCreated, OpensTheConfiguredStartPage) {
  SiteProfile site;
  // The start page has no scheme; the test expects the window to open it as http.
  site.startPage = "www.novel.test/start";
  MainWindow window(site);
  window.Load();
  // Queued events run here, so the page has been opened before it is checked.
  ProcessPendingEvents();
  ASSERT_EQ(pages_.Urls().size(), 1u);
  EXPECT_EQ(pages_.Urls()[0], QUrl("http://www.novel.test/start"));
}

TEST_F(MainWindowCreated, OpensNoPageWhenNoneIsConfigured) {
  MainWindow window(SiteProfile{});
  window.Load();
  ProcessPendingEvents();
  EXPECT_TRUE(pages_.Urls().empty());
}

// --- the first-run notice ---

struct MarkerCase {
  const char* name;
  std::string markerFile;  // "" leaves the file out
  bool shown;
};

// Lets gtest print a case by its name when a parameter is shown.
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.name; }

class FirstRunNotice : public ::testing::TestWithParam<MarkerCase> {
 protected:
  // Shows a MainWindow until its first activation has been handled; the notices it showed.
  std::vector<SeenNotice> ShowWindowOnce() {
    // The watcher is local to each call, so the second call in a test sees only the notices of its
    // own window.
    NoticeWatcher notices;
    MainWindow window(SiteProfile{});
    window.Load();
    // Waits in 10 ms steps, up to about one second, for the window to become active.
    for (int i = 0; i < 100 && !window.isActiveWindow(); ++i) WaitForEvents(10);
    EXPECT_TRUE(window.isActiveWindow());
    // The first-activated handler is queued; give it every chance to run.
    for (int i = 0; i < 20 && notices.Seen().empty(); ++i) WaitForEvents(10);
    return notices.Seen();
  }

  // The marker file's path inside the swapped temporary folder.
  std::string Marker() const { return temporary_.Folder().Text() + "z.ini"; }

  TemporaryFolderSwap temporary_;
};

TEST_P(FirstRunNotice, IsShownOnlyWhileTheMarkerSaysNotYet) {
  // An empty markerFile writes nothing, so that case starts with no marker file at all.
  if (!GetParam().markerFile.empty()) temporary_.Folder().Write("z.ini", GetParam().markerFile);
  const std::vector<SeenNotice> seen = ShowWindowOnce();
  if (!GetParam().shown) {
    EXPECT_TRUE(seen.empty());
    return;
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, std::string(kFirstRunNotice));
  EXPECT_EQ(seen[0].title, "友情提醒");
  EXPECT_EQ(seen[0].ownerName, "MainWindow");
  // Showing the notice writes 1 into the marker, which is why the second start shows nothing.
  EXPECT_EQ(ReadIniValue(Marker(), ".", ".", ""), "1");
  EXPECT_TRUE(ShowWindowOnce().empty());  // the next start
}

// The notice is shown with no file, with a value of 0, or when the key is absent; values of 1 and
// 2 both suppress it.
INSTANTIATE_TEST_SUITE_P(Markers, FirstRunNotice,
                         ::testing::Values(MarkerCase{"no_marker_file", "", true},
                                           MarkerCase{"marker_zero", "[.]\r\n.=0\r\n", true},
                                           MarkerCase{"file_without_the_key",
                                                      "[other]\r\nkey=1\r\n", true},
                                           MarkerCase{"marker_one", "[.]\r\n.=1\r\n", false},
                                           MarkerCase{"any_other_value", "[.]\r\n.=2\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- closing the window while a search runs ---

// RunProgram changes the working directory and the web settings; both are put back.
class MainWindowClosed : public ::testing::Test {
 protected:
  void SetUp() override { temporary_.Folder().Write("z.ini", "[.]\r\n.=1\r\n"); }
  void TearDown() override {
    // Put back in TearDown, so later tests run in the directory and settings they started with.
    std::filesystem::current_path(savedDirectory_);
    SetWebSettings(savedSettings_);
  }

  TemporaryFolderSwap temporary_;
  NoticeWatcher notices_;
  // Both are captured when the fixture is built, before RunProgramUntilClosed changes them.
  std::filesystem::path savedDirectory_ = std::filesystem::current_path();
  WebSettings savedSettings_ = CurrentWebSettings();
};

TEST_F(MainWindowClosed, DuringASearchOnASilentSiteTheProgramEndsPromptlyWithStatusZero) {
  // The server accepts the request and holds it without replying, so the search waits with no
  // answer.
  nf_test::RawHttpServer silent(nf_test::CannedReply{"", {}, nf_test::CannedReply::Then::kHold});
  SiteProfile site;
  site.novelHost = silent.HostPort();
  std::int64_t closedAt = 0;
  bool searchReturned = false;
  // Starts true, so the test fails unless RunProgramUntilClosed sets it to false.
  bool gaveUp = true;
  const int status = RunProgramUntilClosed(
      site,
      [&] {
        // The click below returns only once the search ends, so this timer fires inside the
        // search's waits, 300 ms in.
        QTimer::singleShot(300, [&] {
          closedAt = TickCount();
          FindFormWindow(kMainWindow)->close();
        });
        SetControlText(kMainWindow, kMainKeywordBox, "西游");
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(kMainWindow, kMainSearchButton)),
                          Qt::LeftButton);
        // Reached only after the click has returned, meaning the close ended the running search.
        searchReturned = true;
      },
      10'000, &gaveUp);
  EXPECT_TRUE(searchReturned);
  EXPECT_FALSE(gaveUp);
  EXPECT_EQ(status, 0);
  ASSERT_GT(closedAt, 0);
  // From the close to here under 2000 ms, well within the 10'000 ms limit.
  EXPECT_LT(TickCount() - closedAt, 2000);
  // Exactly one request, so no retry was made after the close.
  EXPECT_EQ(silent.RequestCount(), 1u);
  EXPECT_EQ(RunningWorkerCount(), 0);
  EXPECT_FALSE(g_resultRegex);  // released after the workers had ended
}

}  // namespace
