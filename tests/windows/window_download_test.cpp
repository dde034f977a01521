// A download from the panel or the dialog: the progress the windows show while it runs, the
// controls that rest meanwhile, "取消" and Esc, and close requests that arrive meanwhile.
#include "app/windows/window_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "app/windows/download_panel.h"
#include "sys/qt_text.h"
#include "sys/tick_count.h"
#include "tests/sys/paint_counter.h"
#include "tests/windows/download_fixture.h"
#include "tests/windows/queued_input.h"

namespace {

// The demo's generated book, sent slowly enough to watch: about a second.
constexpr std::string_view kSlowBook = "演示长卷";
constexpr std::uint64_t kSlowBookBytes = 256 * 1024;
constexpr int kSlowBytesPerSecond = 256 * 1024;
constexpr int kWatchMs = 40;

class SlowDownload : public DownloadSideOnDemo {
 protected:
  void SetUp() override {
    DownloadSideOnDemo::SetUp();
    DemoSiteOptions options;
    options.largeBookBytes = kSlowBookBytes;
    options.downloadBytesPerSecond = kSlowBytesPerSecond;
    ASSERT_TRUE(demo_.SetOptions(options));
  }

  // The slow book as the panel's selected row.
  void AddSlowRow() const {
    const int row = AddRow(kDownloadPanel, kPanelList);
    SetCell(kDownloadPanel, kPanelList, row, 0, kSlowBook);
    SetCell(kDownloadPanel, kPanelList, row, 1, FileAddress(kSlowBook));
    SetSelectedRow(kDownloadPanel, kPanelList, row);
  }

  // The dialog open and filled for the slow book.
  void OpenSlowDialog() const {
    LoadWindow(kNewDownloadDialog, kMainWindow);
    SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress(kSlowBook));
    SetControlText(kNewDownloadDialog, kDialogNameBox, kSlowBook);
    SetControlText(kNewDownloadDialog, kDialogDirectoryBox, books_.Text());
  }

  // Runs `look` every kWatchMs whenever the window thread handles events; each run is counted.
  void Watch(std::function<void(int tick)> look) {
    watch_.callOnTimeout([this, look = std::move(look)] { look(++ticks_); });
    watch_.start(kWatchMs);
  }

  // Presses "下载" in `window`; returns once its handler has, with the watch stopped.
  void Download(std::string_view window) {
    Click(window, window == kDownloadPanel ? kPanelDownloadButton : kDialogDownloadButton);
    watch_.stop();
  }

  static std::string ProgressLine() { return ControlText(kDownloadPanel, kPanelProgressLabel); }
  static QProgressBar* Bar() {
    return qobject_cast<QProgressBar*>(FindControl(kDownloadPanel, kPanelProgressBar));
  }
  static std::string Caption() {
    return FromQString(FindFormWindow(kNewDownloadDialog)->windowTitle());
  }

  // The slow book's part file as it stands ("" when there is none).
  std::string SlowPart() const {
    return TestFolder::Read(books_.Native() / GbkToUtf8(std::string(kSlowBook) + ".txt.part"));
  }
  std::string SlowBookBytes() const { return BookBytes(Book(kSlowBook)); }

  QTimer watch_;
  int ticks_ = 0;
};

TEST_F(SlowDownload, ThePanelShowsProgressWhileEveryControlButCancelRests) {
  AddSlowRow();
  const auto* paints = new PaintCounter(FindControl(kDownloadPanel, kPanelProgressLabel));
  std::vector<std::string> lines;
  std::vector<int> percents;
  std::vector<bool> restingMeanwhile;
  Watch([&](int tick) {
    lines.push_back(ProgressLine());
    percents.push_back(Bar()->isVisible() ? Bar()->value() : -1);
    if (tick == 3) PostClick(kDownloadPanel, kPanelModeComputed);
    if (tick > 3) {
      restingMeanwhile.push_back(!IsEnabled(kDownloadPanel, kPanelModeComputed) &&
                                 !IsEnabled(kDownloadPanel, kPanelDownloadButton) &&
                                 !IsEnabled(kDownloadPanel, kPanelDirectoryBox) &&
                                 !IsEnabled(kMainWindow, kMainSearchButton) &&
                                 !IsEnabled(kMainWindow, kMainResultList) &&
                                 IsEnabled(kDownloadPanel, kPanelCancelButton) &&
                                 FindControl(kDownloadPanel, kPanelCancelButton)->isVisible() &&
                                 !IsChecked(kDownloadPanel, kPanelModeComputed));
    }
  });
  EXPECT_FALSE(FindControl(kDownloadPanel, kPanelCancelButton)->isVisible());
  Download(kDownloadPanel);

  EXPECT_EQ(SavedFile(kSlowBook), SlowBookBytes());
  EXPECT_TRUE(notices_.Seen().empty());
  // The window thread kept handling events: the watch ran all along, the line moved on and
  // was painted again and again.
  EXPECT_GE(ticks_, 8);
  const std::set<std::string> distinct(lines.begin(), lines.end());
  EXPECT_GE(distinct.size(), 4u);
  for (const std::string& line : distinct) {
    EXPECT_TRUE(line == "正在连接……" || line.find(" / 256.0 KB") != std::string::npos)
        << GbkToUtf8(line);
  }
  EXPECT_GE(paints->Count(), 4);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GT(*std::max_element(percents.begin(), percents.end()), 0);
  // Every other control rested, and the click on one of them did nothing.
  ASSERT_FALSE(restingMeanwhile.empty());
  EXPECT_EQ(std::count(restingMeanwhile.begin(), restingMeanwhile.end(), false), 0);
  ProcessPendingEvents();
  EXPECT_FALSE(IsChecked(kDownloadPanel, kPanelModeComputed));
  // Afterwards: every control as it was, where the book went, and no bar.
  for (const std::string_view control : {kPanelModeComputed, kPanelDownloadButton,
                                         kPanelDirectoryBox, kPanelBrowseButton, kPanelList}) {
    EXPECT_TRUE(IsEnabled(kDownloadPanel, control)) << GbkToUtf8(control);
  }
  EXPECT_TRUE(IsEnabled(kMainWindow, kMainSearchButton));
  EXPECT_FALSE(FindControl(kDownloadPanel, kPanelCancelButton)->isVisible());
  EXPECT_FALSE(Bar()->isVisible());
  EXPECT_TRUE(ProgressLine().starts_with(kPanelSavedPrefix)) << GbkToUtf8(ProgressLine());
}

TEST_F(SlowDownload, AControlDisabledBeforeTheDownloadStaysDisabledAfterIt) {
  AddSlowRow();
  SetEnabled(kDownloadPanel, kPanelBrowseButton, false);
  Download(kDownloadPanel);
  EXPECT_FALSE(IsEnabled(kDownloadPanel, kPanelBrowseButton));
  EXPECT_TRUE(IsEnabled(kDownloadPanel, kPanelDownloadButton));
}

TEST_F(SlowDownload, ThePanelRepaintsWhileTheServerHasNotAnsweredYet) {
  DemoSiteOptions options;
  options.delayMs = 800;
  options.delayEveryRequest = true;
  ASSERT_TRUE(demo_.SetOptions(options));
  AddSlowRow();
  std::vector<std::string> lines;
  Watch([&](int) { lines.push_back(ProgressLine()); });
  Download(kDownloadPanel);
  EXPECT_EQ(SavedFile(kSlowBook), SlowBookBytes());
  EXPECT_GE(ticks_, 8);
  EXPECT_GE(std::count(lines.begin(), lines.end(), std::string("正在连接……")), 5);
}

TEST_F(SlowDownload, AFailureIsNoticedAndItsReasonStaysOnTheLine) {
  AddSlowRow();
  DemoSiteOptions options;
  options.downloadStatus = 500;
  ASSERT_TRUE(demo_.SetOptions(options));
  Download(kDownloadPanel);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"下载失败：HTTP 500"});
  EXPECT_EQ(ProgressLine(), "下载失败：HTTP 500");
  EXPECT_FALSE(Bar()->isVisible());
}

TEST_F(SlowDownload, TheDialogsCaptionShowsProgressAndCancelTakesTheButtonsPlace) {
  OpenSlowDialog();
  std::vector<std::string> captions;
  std::vector<bool> cancelInPlace;
  Watch([&](int) {
    captions.push_back(Caption());
    cancelInPlace.push_back(FindControl(kNewDownloadDialog, kDialogCancelButton)->isVisible() &&
                            !FindControl(kNewDownloadDialog, kDialogDownloadButton)->isVisible());
  });
  Download(kNewDownloadDialog);
  EXPECT_EQ(SavedFile(kSlowBook), SlowBookBytes());
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
  const auto withPercent =
      std::count_if(captions.begin(), captions.end(), [](const std::string& c) {
        return c.starts_with("新建下载 ") && c.find("%（") != std::string::npos &&
               c.find(" / 256.0 KB") != std::string::npos;
      });
  EXPECT_GE(withPercent, 3);
  ASSERT_FALSE(cancelInPlace.empty());
  EXPECT_EQ(std::count(cancelInPlace.begin(), cancelInPlace.end(), false), 0);
  // Where the book went is on the panel's line.
  EXPECT_EQ(ProgressLine().substr(0, std::string(kPanelSavedPrefix).size()), kPanelSavedPrefix);
}

TEST_F(SlowDownload, AFailedDialogDownloadGivesItsCaptionAndButtonBack) {
  OpenSlowDialog();
  DemoSiteOptions options;
  options.downloadStatus = 404;
  ASSERT_TRUE(demo_.SetOptions(options));
  Download(kNewDownloadDialog);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"下载失败：HTTP 404"});
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_EQ(Caption(), "新建下载");
  EXPECT_TRUE(FindControl(kNewDownloadDialog, kDialogDownloadButton)->isVisible());
  EXPECT_TRUE(IsEnabled(kNewDownloadDialog, kDialogDownloadButton));
  EXPECT_FALSE(FindControl(kNewDownloadDialog, kDialogCancelButton)->isVisible());
  EXPECT_EQ(ProgressLine(), "下载失败：HTTP 404");
}

// --- stopping a download ---

enum class StopBy { kCancelButton, kEscape };

struct StopCase {
  const char* label;
  std::string_view window;  // the window whose "下载" runs
  StopBy by;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class StopDuringDownload : public SlowDownload, public ::testing::WithParamInterface<StopCase> {};

// Real input, queued by the window system while the handler waits: the download stops soon,
// nothing is noticed, the line says so, the part stays for a resume and the earlier copy of
// the book is untouched.
TEST_P(StopDuringDownload, KeepsThePartAndSaysSo) {
  const StopCase& c = GetParam();
  books_.Write(GbkToUtf8(std::string(kSlowBook) + ".txt"), "the good copy");
  const bool panel = c.window == kDownloadPanel;
  panel ? AddSlowRow() : OpenSlowDialog();
  Watch([&](int tick) {
    if (tick != 3) return;
    if (c.by == StopBy::kEscape) {
      PostKey(c.window, Qt::Key_Escape);
    } else {
      PostClick(c.window, panel ? kPanelCancelButton : kDialogCancelButton);
    }
  });
  const std::int64_t start = TickCount();
  Download(c.window);
  EXPECT_LT(TickCount() - start, 900);  // the whole book takes a second
  EXPECT_TRUE(notices_.Seen().empty());
  EXPECT_EQ(ProgressLine(), "下载已取消，再次下载时续传");
  EXPECT_EQ(SavedFile(kSlowBook), "the good copy");
  const std::string part = SlowPart();
  EXPECT_GT(part.size(), 0u);
  EXPECT_LT(part.size(), kSlowBookBytes);
  EXPECT_EQ(part, SlowBookBytes().substr(0, part.size()));
  if (!panel) {  // open, to try again
    ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
    EXPECT_TRUE(FindControl(kNewDownloadDialog, kDialogDownloadButton)->isVisible());
  }
  EXPECT_TRUE(IsEnabled(kMainWindow, kMainSearchButton));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopDuringDownload,
    ::testing::Values(StopCase{"PanelsCancel", kDownloadPanel, StopBy::kCancelButton},
                      StopCase{"PanelEscape", kDownloadPanel, StopBy::kEscape},
                      StopCase{"DialogsCancel", kNewDownloadDialog, StopBy::kCancelButton},
                      StopCase{"DialogEscape", kNewDownloadDialog, StopBy::kEscape}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SlowDownload, TheNextDownloadResumesAndSaysSo) {
  AddSlowRow();
  Watch([&](int tick) {
    if (tick == 3) PostClick(kDownloadPanel, kPanelCancelButton);
  });
  Download(kDownloadPanel);
  const std::string part = SlowPart();
  ASSERT_GT(part.size(), 0u);
  std::vector<std::string> lines;
  Watch([&](int) { lines.push_back(ProgressLine()); });
  Download(kDownloadPanel);
  EXPECT_EQ(SavedFile(kSlowBook), SlowBookBytes());
  EXPECT_EQ(books_.Entries(), std::vector<std::string>{GbkToUtf8(std::string(kSlowBook) + ".txt")});
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("续传：") && line.find(" / 256.0 KB") != std::string::npos;
  }));
  const DemoFileRequest last = demo_.FileRequests().back();
  EXPECT_EQ(last.range, "bytes=" + std::to_string(part.size()) + "-");
  EXPECT_EQ(last.status, 206);
}

TEST_F(SlowDownload, TheDialogsCaptionSaysWhenItResumes) {
  AddSlowRow();
  Watch([&](int tick) {
    if (tick == 3) PostClick(kDownloadPanel, kPanelCancelButton);
  });
  Download(kDownloadPanel);
  OpenSlowDialog();
  std::vector<std::string> captions;
  Watch([&](int) { captions.push_back(Caption()); });
  Download(kNewDownloadDialog);
  EXPECT_EQ(SavedFile(kSlowBook), SlowBookBytes());
  EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [](const std::string& caption) {
    return caption.find("（续传：") != std::string::npos;
  }));
}

// --- a close request during the download ---

enum class CloseFrom {
  kWindowManager,  // the close box: queued by the window system like a click
  kProgram,        // QWidget::close() from a timer, which no queue holds back
};

struct CloseCase {
  const char* label;
  std::string_view downloader;  // the window whose "下载" runs
  std::string_view closed;      // the window asked to close
  CloseFrom from;
  bool stops;  // the download stops, its part kept; else it runs to its end
  std::vector<std::string> notices;
  std::vector<std::string_view> loadedAfter;
  std::vector<std::string_view> goneAfter;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.label; }

class CloseDuringDownload : public SlowDownload, public ::testing::WithParamInterface<CloseCase> {};

// The close is carried out only once the handler has returned, so no window goes under it
// (AddressSanitizer would see one that did). Closing MainWindow, or the dialog during its own
// download, stops the download first; any other close waits for it to end.
TEST_P(CloseDuringDownload, WaitsForTheHandler) {
  const CloseCase& c = GetParam();
  AddSlowRow();
  OpenSlowDialog();
  bool loadedWhileRunning = true;
  Watch([&](int tick) {
    if (tick == 3 && c.from == CloseFrom::kWindowManager) PostClose(c.closed);
    if (tick == 3 && c.from == CloseFrom::kProgram) FindFormWindow(c.closed)->close();
    if (tick > 3) loadedWhileRunning = loadedWhileRunning && IsLoaded(c.closed);
  });
  const std::int64_t start = TickCount();
  Download(c.downloader);
  EXPECT_TRUE(loadedWhileRunning);
  if (c.stops) {
    EXPECT_LT(TickCount() - start, 900);
    EXPECT_EQ(SavedFile(kSlowBook), "");
    const std::string part = SlowPart();
    EXPECT_GT(part.size(), 0u);
    EXPECT_EQ(part, SlowBookBytes().substr(0, part.size()));
  } else {
    EXPECT_EQ(SavedFile(kSlowBook), SlowBookBytes());
  }
  ProcessPendingEvents();
  EXPECT_EQ(NoticeTexts(), c.notices);
  for (const std::string_view window : c.loadedAfter) EXPECT_TRUE(IsLoaded(window)) << window;
  for (const std::string_view window : c.goneAfter) EXPECT_FALSE(IsLoaded(window)) << window;
}

const CloseCase kCloseCases[] = {
    {"DialogByWindowManagerDuringItsDownload",
     kNewDownloadDialog,
     kNewDownloadDialog,
     CloseFrom::kWindowManager,
     true,
     {},
     {kMainWindow, kDownloadPanel},
     {kNewDownloadDialog}},
    {"DialogByProgramDuringItsDownload",
     kNewDownloadDialog,
     kNewDownloadDialog,
     CloseFrom::kProgram,
     true,
     {},
     {kMainWindow, kDownloadPanel},
     {kNewDownloadDialog}},
    {"DialogByProgramDuringThePanelsDownload",
     kDownloadPanel,
     kNewDownloadDialog,
     CloseFrom::kProgram,
     false,
     {},
     {kMainWindow, kDownloadPanel},
     {kNewDownloadDialog}},
    {"PanelByWindowManagerDuringItsDownload",
     kDownloadPanel,
     kDownloadPanel,
     CloseFrom::kWindowManager,
     false,
     {std::string(kPanelCloseNotice)},
     {kMainWindow, kDownloadPanel, kNewDownloadDialog},
     {}},
    {"PanelByProgramDuringItsDownload",
     kDownloadPanel,
     kDownloadPanel,
     CloseFrom::kProgram,
     false,
     {std::string(kPanelCloseNotice)},
     {kMainWindow, kDownloadPanel, kNewDownloadDialog},
     {}},
    {"MainWindowByWindowManagerDuringThePanelsDownload",
     kDownloadPanel,
     kMainWindow,
     CloseFrom::kWindowManager,
     true,
     {},
     {},
     {kMainWindow}},
    {"MainWindowByProgramDuringTheDialogsDownload",
     kNewDownloadDialog,
     kMainWindow,
     CloseFrom::kProgram,
     true,
     {},
     {},
     {kMainWindow}},
};

INSTANTIATE_TEST_SUITE_P(Windows, CloseDuringDownload, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
