/*
 * Runs the whole program through RunProgramUntilClosed and checks its start and end: which globals
 * are created and released and in what order, the main window's size, flags and placement beside
 * the download panel, Qt's own texts, the working directory and CA file, and that a worker blocked
 * on a silent server does not hold up the end. The StartUp fixture routes the globals' trace into
 * steps and saves the working directory, TMPDIR and web settings, putting each back afterwards.
 * Each callback runs while the main window is up; once RunProgramUntilClosed returns, the window
 * has closed.
 */
#include "app/windows/program_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QWindow>

#include "app/windows/globals.h"
#include "app/windows/main_window.h"
#include "sys/paths.h"
#include "sys/qt_text.h"
#include "sys/shutdown_routines.h"
#include "sys/tick_count.h"
#include "sys/timed_notice.h"
#include "sys/worker.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_folder.h"
#include "tests/sys/qt_watchers.h"
#include "tests/windows/run_program.h"
#include "web/fetch.h"
#include "web/web_settings.h"

namespace {

// Filled by RecordStep through SetGlobalsTrace; being global, it must be cleared in SetUp or a
// test would see the steps of the one before.
std::vector<std::string> steps;

void RecordStep(std::string_view step) { steps.emplace_back(step); }

// Each run starts from a clean slate and puts back what the start-up changes: the working
// directory, the temporary-files folder the windows may write to, the web settings.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    steps.clear();
    // Hooked before the run so the creation steps are recorded too.
    SetGlobalsTrace(RecordStep);
    savedDirectory_ = std::filesystem::current_path();
    savedTmpdir_ = qgetenv("TMPDIR");
    // Points TMPDIR at this test's own folder, so what the windows write there does not mix with
    // other runs.
    qputenv("TMPDIR", temporary_.Native().string().c_str());
    savedSettings_ = CurrentWebSettings();
  }

  void TearDown() override {
    // Unhooked first, so nothing done after the test writes into steps.
    SetGlobalsTrace(nullptr);
    std::filesystem::current_path(savedDirectory_);
    qputenv("TMPDIR", savedTmpdir_);
    SetWebSettings(savedSettings_);
  }

  SiteProfile site_;
  TestFolder temporary_;
  NoticeWatcher notices_;  // answers any notice the windows show at start
  OpenedPages pages_;      // stands in for the browser

 private:
  std::filesystem::path savedDirectory_;
  QByteArray savedTmpdir_;
  WebSettings savedSettings_;
};

TEST_F(StartUp, ShowsTheMainWindowAndEndsWithStatusZeroWhenItCloses) {
  bool looked = false;
  const int status = RunProgramUntilClosed(site_, [&] {
    looked = true;
    // While the window is up only the two regexes exist, and the search page and panel row hold
    // their starting values.
    EXPECT_EQ(steps, (std::vector<std::string>{"create g_yearRegex", "create g_resultRegex"}));
    EXPECT_TRUE(g_yearRegex && g_resultRegex);
    EXPECT_EQ(g_searchPage.Read(), "");
    EXPECT_EQ(g_panelRow, 0);
  });
  EXPECT_TRUE(looked);
  EXPECT_EQ(status, 0);
  // Released once, in order; the empty search page is skipped.
  EXPECT_EQ(steps, (std::vector<std::string>{"create g_yearRegex", "create g_resultRegex",
                                             "release g_yearRegex", "release g_resultRegex"}));
  EXPECT_FALSE(g_yearRegex);
  EXPECT_FALSE(g_resultRegex);
  // Running the shutdown routines again adds no step, so every global was released exactly once.
  RunShutdownRoutines();
  EXPECT_EQ(steps.size(), 4u);
  EXPECT_FALSE(IsLoaded(kMainWindow));
}

// A window that refuses every close request, owned by MainWindow (as the download panel is).
class RefusingWindow : public FormWindow {
 public:
  explicit RefusingWindow(QWidget* parent) : FormWindow({"RefusingWindow", "", 300, 490}, parent) {}

 protected:
  // Refusing every close leaves the destruction of its owner as the only way this window goes.
  bool OnCanClose() override { return false; }
};

TEST_F(StartUp, EndsWhenMainWindowClosesEvenWithAnOwnedWindowThatRefusesToClose) {
  RegisterWindowFactory("RefusingWindow",
                        [](QWidget* parent) { return new RefusingWindow(parent); });
  // Starts true, so the check below passes only if the run writes false into it.
  bool gaveUp = true;
  const int status = RunProgramUntilClosed(
      site_, [] { LoadWindow("RefusingWindow", kMainWindow); }, 5000, &gaveUp);
  EXPECT_FALSE(gaveUp);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(IsLoaded("RefusingWindow"));  // destroyed with its owner
}

TEST_F(StartUp, ReleasesASearchPageLeftBehindUnderItsLock) {
  RunProgramUntilClosed(site_, [] { g_searchPage.Replace("<html>late page</html>"); });
  // Unlike the first test, the page now appears in the release list, between the two regexes, and
  // reads empty after.
  EXPECT_EQ(steps, (std::vector<std::string>{"create g_yearRegex", "create g_resultRegex",
                                             "release g_yearRegex", "release g_searchPage",
                                             "release g_resultRegex"}));
  EXPECT_EQ(g_searchPage.Read(), "");
}

TEST_F(StartUp, TheMainWindowIsFixedCentredAndUntitled) {
  RunProgramUntilClosed(site_, [] {
    FormWindow* window = FindFormWindow(kMainWindow);
    ASSERT_TRUE(qobject_cast<MainWindow*>(window));
    EXPECT_EQ(window->frameGeometry().size(), QSize(698, 490));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), QString());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  });
}

// MainWindow and the panel against its right edge are centred together when the screen holds
// both; otherwise MainWindow stays whole on the screen, at its left edge.
TEST_F(StartUp, TheWindowPairIsCentredOrMainWindowKeptWhole) {
  RunProgramUntilClosed(site_, [] {
    FormWindow* window = FindFormWindow(kMainWindow);
    const QRect area = window->screen()->availableGeometry();
    const QRect main = window->OuterFrame();
    const QRect pair = main.united(FindFormWindow(kDownloadPanel)->OuterFrame());
    // The union of both outer frames must be 998 wide; that width is what the screen's width is
    // compared against.
    EXPECT_EQ(pair.width(), 998);
    if (area.width() >= pair.width()) {
      // A tolerance of one pixel allows for halving an odd width.
      EXPECT_LE(std::abs(pair.center().x() - area.center().x()), 1);
    } else {
      EXPECT_EQ(main.left(), area.left());
    }
    EXPECT_LE(std::abs(main.center().y() - area.center().y()), 1);
  });
}

// Qt's own texts are Chinese too: the notices' button, the folder browser.
TEST_F(StartUp, QtsOwnTextsAreChinese) {
  std::string browserTitle;
  RunProgramUntilClosed(site_, [&] {
    ShowTimedNotice("x");
    QFileDialog browser;
    browser.setFileMode(QFileDialog::Directory);
    // Without the native dialog the title comes from Qt's own translation, which is what gets
    // checked.
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browserTitle = FromQString(browser.windowTitle());
  });
  ASSERT_FALSE(notices_.Seen().empty());
  EXPECT_EQ(notices_.Seen().back().buttons, std::vector<std::string>{"确定"});
  EXPECT_EQ(browserTitle, "查找目录");
}

TEST_F(StartUp, TheDownloadWindowsAreTransientForMainWindow) {
  RunProgramUntilClosed(site_, [] {
    FormWindow* panel = FindFormWindow(kDownloadPanel);
    EXPECT_EQ(panel->windowType(), Qt::Dialog);
    ASSERT_TRUE(panel->windowHandle());
    EXPECT_EQ(panel->windowHandle()->transientParent(),
              FindFormWindow(kMainWindow)->windowHandle());
    // Only the panel is a transient dialog; MainWindow stays an ordinary top-level window.
    EXPECT_EQ(FindFormWindow(kMainWindow)->windowType(), Qt::Window);
  });
}

TEST_F(StartUp, WorksInTheProgramsFolderWithTheConfiguredCaFile) {
  site_.caFile = "certs/测试.pem";
  // Built from the working directory before the run; the CA setting must end up as this full path,
  // not the relative one given.
  const std::filesystem::path expected =
      std::filesystem::current_path() / "certs" / "\xE6\xB5\x8B\xE8\xAF\x95.pem";
  RunProgramUntilClosed(site_);
  EXPECT_EQ(std::filesystem::current_path(), NativePath(ProgramDirectory()));
  EXPECT_EQ(CurrentWebSettings().caFile, expected.string());
}

TEST_F(StartUp, AWorkerWaitingOnASilentSiteDoesNotHoldUpTheEnd) {
  // A server that takes the request but sends nothing back.
  nf_test::RawHttpServer silent(nf_test::CannedReply{"", {}, nf_test::CannedReply::Then::kHold});
  WorkerHandle worker;
  std::string page = "unset";
  std::int64_t closedAt = 0;
  RunProgramUntilClosed(site_, [&] {
    worker = StartWorker([&](int, const std::atomic<bool>& stop) {
      FetchParams params;
      // The worker's stop flag doubles as the fetch's abort flag, which is how the end of the
      // program reaches a fetch still waiting on the server.
      params.abort = &stop;
      page = FetchText(silent.Url("/e/search/index.php"), params);
      return 0;
    });
    // Give the request time to reach the server before the window closes.
    for (int i = 0; i < 200 && silent.RequestCount() == 0; ++i) WaitForEvents(10);
    // Taken just before the callback returns, so the span checked afterwards covers the window
    // closing and the worker being stopped.
    closedAt = TickCount();
  });
  ASSERT_TRUE(worker);
  EXPECT_EQ(silent.RequestCount(), 1u);
  EXPECT_TRUE(worker->Finished());
  // The aborted fetch gives empty text, and the whole end took under 2500 of TickCount's units.
  EXPECT_EQ(page, "");
  EXPECT_LT(TickCount() - closedAt, 2500);
}

}  // namespace
