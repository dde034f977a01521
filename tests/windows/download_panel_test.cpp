// DownloadPanel: its form, where it sits, the save directory it keeps, its refusal to close
// and its "下载" button.
#include "app/windows/download_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include "app/windows/globals.h"
#include "app/windows/program_main.h"
#include "sys/ini_file.h"
#include "sys/qt_text.h"
#include "sys/tick_count.h"
#include "tests/windows/download_fixture.h"
#include "tests/windows/run_program.h"
#include "web/web_settings.h"

namespace {

using PanelForm = DownloadSideOnDemo;

// A control's name and the geometry it must have in its parent's coordinates.
struct ControlPlace {
  std::string_view name;
  QRect rect;
};

// The panel is its own top-level window whose parent is the main window: owned by it, not drawn
// inside it.
TEST_F(PanelForm, OpensWithMainWindowOwnedByIt) {
  FormWindow* panel = FindFormWindow(kDownloadPanel);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->parentWidget(), window_.get());
  EXPECT_TRUE(panel->isWindow());
}

// frameGeometry includes the border, so 300×490 is the outer size; equal minimum and maximum sizes
// prevent resizing, and only the close box is asked for in the flags.
TEST_F(PanelForm, HasAFixedUntitledFrameWithOnlyACloseBox) {
  FormWindow* panel = FindFormWindow(kDownloadPanel);
  EXPECT_EQ(panel->frameGeometry().size(), QSize(300, 490));
  EXPECT_EQ(panel->minimumSize(), panel->maximumSize());
  EXPECT_EQ(panel->windowTitle(), QString());
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(panel->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(panel->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The list sits at 0,0 because it fills its tab page; the directory label, box and browse button
// share the row at top 432.
TEST_F(PanelForm, ControlsSitWhereTheFormPutsThem) {
  const std::vector<ControlPlace> places = {{kPanelTabs, {8, 8, 280, 152}},
                                            {kPanelList, {0, 0, 280, 152}},
                                            {kPanelModePages, {8, 168, 104, 25}},
                                            {kPanelModeComputed, {128, 168, 104, 25}},
                                            {kPanelDownloadButton, {232, 168, 56, 24}},
                                            {kPanelDirectoryLabel, {0, 432, 72, 24}},
                                            {kPanelDirectoryBox, {64, 432, 192, 24}},
                                            {kPanelBrowseButton, {264, 432, 24, 24}},
                                            {kPanelProgressBar, {8, 200, 216, 20}},
                                            {kPanelCancelButton, {232, 198, 56, 24}},
                                            {kPanelProgressLabel, {8, 224, 280, 24}}};
  for (const ControlPlace& place : places) {
    EXPECT_EQ(FindControl(kDownloadPanel, place.name)->geometry(), place.rect)
        << GbkToUtf8(place.name);
  }
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelModePages), "获取方式（1）");
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelModeComputed), "获取方式（2）");
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDownloadButton), "下载");
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryLabel), "保存路径：");
  EXPECT_TRUE(qobject_cast<QLineEdit*>(FindControl(kDownloadPanel, kPanelDirectoryBox)));
  // Off the form, hidden until a download runs.
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelCancelButton), "取消");
  EXPECT_FALSE(FindControl(kDownloadPanel, kPanelCancelButton)->isVisible());
  EXPECT_FALSE(FindControl(kDownloadPanel, kPanelProgressBar)->isVisible());
}

// Both tab pages are untitled; the list is a child of the second page, and that page is current,
// so the list shows when the panel opens.
TEST_F(PanelForm, TheListIsOnTheSecondUntitledPageWhichIsShowing) {
  auto* tabs = qobject_cast<QTabWidget*>(FindControl(kDownloadPanel, kPanelTabs));
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QString());
  EXPECT_EQ(tabs->tabText(1), QString());
  EXPECT_EQ(PanelList()->parentWidget(), tabs->widget(1));
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(PanelList()->isVisible());
}

// Column widths 100 and 180 add up to the list's 280-pixel width; selection takes one row, and the
// list starts empty.
TEST_F(PanelForm, TheListTakesOneRowAtATimeUnderTwoColumns) {
  QTreeWidget* list = PanelList();
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(FromQString(list->headerItem()->text(0)), "小说");
  EXPECT_EQ(FromQString(list->headerItem()->text(1)), "地址");
  EXPECT_EQ(list->header()->sectionSize(0), 100);
  EXPECT_EQ(list->header()->sectionSize(1), 180);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->topLevelItemCount(), 0);
}

// The two radio buttons exclude each other: clicking either one unchecks the other.
TEST_F(PanelForm, TheTwoModesAreOneGroupWithModeOneChecked) {
  EXPECT_TRUE(IsChecked(kDownloadPanel, kPanelModePages));
  EXPECT_FALSE(IsChecked(kDownloadPanel, kPanelModeComputed));
  ChooseComputedAddresses();
  EXPECT_TRUE(IsChecked(kDownloadPanel, kPanelModeComputed));
  EXPECT_FALSE(IsChecked(kDownloadPanel, kPanelModePages));
  Click(kDownloadPanel, kPanelModePages);
  EXPECT_TRUE(IsChecked(kDownloadPanel, kPanelModePages));
  EXPECT_FALSE(IsChecked(kDownloadPanel, kPanelModeComputed));
}

// The icon carries both 24 and 48 pixel images, and the button shows it at 24.
TEST_F(PanelForm, TheBrowseButtonShowsTheFolderWithPadlockAtBothSizes) {
  auto* button = qobject_cast<QToolButton*>(FindControl(kDownloadPanel, kPanelBrowseButton));
  ASSERT_TRUE(button);
  const QIcon icon = button->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(icon.availableSizes().contains(QSize(24, 24)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
  EXPECT_EQ(button->iconSize(), QSize(24, 24));
}

// --- where it sits ---

void ExpectDocked() {
  // Docked means the panel's left edge equals the main window's left plus its width, and both tops
  // match.
  EXPECT_EQ(WindowLeft(kDownloadPanel), WindowLeft(kMainWindow) + WindowWidth(kMainWindow));
  EXPECT_EQ(WindowTop(kDownloadPanel), WindowTop(kMainWindow));
}

// Handles events until the panel sits against MainWindow (or a generous limit passes).
void WaitUntilDocked() {
  // The 2-second deadline keeps a panel that never docks from hanging the test; the following
  // ExpectDocked then reports it.
  const std::int64_t deadline = TickCount() + 2000;
  while (TickCount() < deadline &&
         (WindowLeft(kDownloadPanel) != WindowLeft(kMainWindow) + WindowWidth(kMainWindow) ||
          WindowTop(kDownloadPanel) != WindowTop(kMainWindow))) {
    // Events are handled in 10 ms slices so the panel's reaction to its own move can run.
    WaitForEvents(10);
  }
}

TEST_F(PanelForm, OpensAgainstMainWindowsRightEdge) { ExpectDocked(); }

TEST_F(PanelForm, MovedAwayItDocksBack) {
  // Moved to (5, 7), the panel must return to the main window's edge on its own.
  MoveWindow(kDownloadPanel, 5, 7);
  WaitUntilDocked();
  ExpectDocked();
}

// Moving the main window leaves the panel where it was; only a move of the panel itself sends it
// back against the main window.
TEST_F(PanelForm, FollowsOnlyItsOwnMoves) {
  const int left = WindowLeft(kDownloadPanel);
  MoveWindow(kMainWindow, WindowLeft(kMainWindow) - 20, WindowTop(kMainWindow) + 10);
  ProcessPendingEvents();
  EXPECT_EQ(WindowLeft(kDownloadPanel), left);
  MoveWindow(kDownloadPanel, 0, 0);
  WaitUntilDocked();
  ExpectDocked();
}

// --- closing ---

TEST_F(PanelForm, ACloseRequestIsRefusedWithItsNotice) {
  // close() returns false because the panel refuses; the refusal shows exactly one notice with
  // this text, title and owner, and the panel stays loaded and visible.
  FormWindow* panel = FindFormWindow(kDownloadPanel);
  EXPECT_FALSE(panel->close());
  ASSERT_EQ(notices_.Seen().size(), 1u);
  EXPECT_EQ(notices_.Seen()[0].text, kPanelCloseNotice);
  EXPECT_EQ(notices_.Seen()[0].title, "友情提醒");
  EXPECT_EQ(notices_.Seen()[0].ownerName, "DownloadPanel");
  EXPECT_TRUE(IsLoaded(kDownloadPanel));
  EXPECT_TRUE(panel->isVisible());
}

// --- the save directory ---

TEST_F(PanelForm, ShowsTheStoredDirectory) {
  // The fixture wrote the folder into the settings file before the window opened, so the box shows
  // it at start.
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), books_.Text());
}

// One browser was shown; the chosen folder gets a trailing "/" and is both shown and stored under
// [Catalog] Catalog, read back with "DEF" as the value a missing key would give.
TEST_F(PanelForm, TheFolderBrowserStoresTheChosenFolderWithASeparator) {
  FolderBrowserAnswer answer(QString::fromStdString(books_.Native().string()));
  Click(kDownloadPanel, kPanelBrowseButton);
  ASSERT_EQ(answer.Titles().size(), 1u);
  const std::string expected = PathText(books_.Native()) + "/";
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), expected);
  EXPECT_EQ(ReadIniValue(SaveDirectorySettingsFile(), "Catalog", "Catalog", "DEF"), expected);
}

// A reader who changes their mind keeps the folder they had, shown and stored.
TEST_F(PanelForm, ACancelledFolderBrowserChangesNothing) {
  // An empty answer cancels: the box and the stored value keep the fixture's folder, and no notice
  // appears.
  const std::string stored = books_.Text();
  FolderBrowserAnswer cancel{QString()};
  Click(kDownloadPanel, kPanelBrowseButton);
  ASSERT_EQ(cancel.Titles().size(), 1u);
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), stored);
  EXPECT_EQ(ReadIniValue(SaveDirectorySettingsFile(), "Catalog", "Catalog", "DEF"), stored);
  EXPECT_TRUE(notices_.Seen().empty());
}

TEST_F(PanelForm, TheFolderBrowserOpensAtTheFolderInTheBox) {
  // The browser must start at the box's folder without the trailing "/", and the non-ASCII folder
  // name must survive the round trip.
  const std::filesystem::path inner = books_.Native() / "\xE4\xB9\xA6";  // UTF-8 "书"
  std::filesystem::create_directory(inner);
  SetControlText(kDownloadPanel, kPanelDirectoryBox, PathText(inner) + "/");
  FolderBrowserAnswer cancel{QString()};
  Click(kDownloadPanel, kPanelBrowseButton);
  ASSERT_EQ(cancel.StartFolders().size(), 1u);
  EXPECT_EQ(std::filesystem::path(cancel.StartFolders()[0]), inner);
}

TEST_F(PanelForm, ABoxNamingNoFolderOpensTheBrowserAtTheDefault) {
  // Both an empty box and one naming a missing folder open at DefaultSaveFolder. Appending "" adds
  // the trailing separator the default carries, so the paths compare equal; cancelling leaves the
  // box text unchanged.
  for (const std::string& shown : {std::string(), PathText(books_.Native() / "missing") + "/"}) {
    SetControlText(kDownloadPanel, kPanelDirectoryBox, shown);
    FolderBrowserAnswer cancel{QString()};
    Click(kDownloadPanel, kPanelBrowseButton);
    ASSERT_EQ(cancel.StartFolders().size(), 1u);
    EXPECT_EQ(std::filesystem::path(cancel.StartFolders()[0]) / "",
              std::filesystem::path(NativePath(DefaultSaveFolder())))
        << GbkToUtf8(shown);
    EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), shown);
  }
}

TEST_F(PanelForm, AFailedSettingsWriteIsReported) {
  // The settings file points into a folder that does not exist, so storing the choice fails and
  // one notice begins with the failure prefix.
  SetSaveDirectorySettingsFile(PathText(books_.Native() / "missing" / "To configure.ini"));
  FolderBrowserAnswer answer(QString::fromStdString(books_.Native().string()));
  Click(kDownloadPanel, kPanelBrowseButton);
  ASSERT_EQ(notices_.Seen().size(), 1u);
  EXPECT_TRUE(notices_.Seen()[0].text.starts_with("保存设置失败："))
      << GbkToUtf8(notices_.Seen()[0].text);
  // The box still shows the choice, for this run.
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), PathText(books_.Native()) + "/");
}

// Like the download fixture, but the settings file is never written, so the panel starts with no
// stored folder.
class PanelWithoutSettings : public MainWindowOnDemo {
 protected:
  void SetUp() override {
    SetSaveDirectorySettingsFile(PathText(settings_.Native() / "To configure.ini"));
    MainWindowOnDemo::SetUp();
  }
  void TearDown() override {
    MainWindowOnDemo::TearDown();
    SetSaveDirectorySettingsFile("");
  }
  TestFolder settings_;
};

// The desktop when it is there, else the download folder, else home (sys/ tests the order).
TEST_F(PanelWithoutSettings, ShowsTheDefaultSaveFolderOnTheFirstRun) {
  const std::string folder = DefaultSaveFolder();
  // The default ends with one "/" and not two, so a file name can be joined straight onto it.
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), folder);
  EXPECT_TRUE(folder.ends_with("/"));
  EXPECT_FALSE(folder.ends_with("//"));
}

TEST(SaveDirectorySettingsFile, LivesInTheSettingsFolder) {
  EXPECT_EQ(SaveDirectorySettingsFile(), SettingsDirectory() + "/To configure.ini");
}

// --- the directory across runs of the whole program ---

class PanelAcrossRuns : public ::testing::Test {
 protected:
  // Each run starts the whole program against the demo site, with the novel and file hosts pointed
  // at the demo server and the start page cleared. The working directory and web settings are
  // saved here so that TearDown can put them back whatever a run changed.
  void SetUp() override {
    temporary_.Folder().Write("z.ini", "[.]\r\n.=1\r\n");
    ASSERT_TRUE(demo_.Start());
    site_.novelHost = demo_.HostPort();
    site_.fileHost = demo_.HostPort();
    site_.startPage.clear();
    SetSaveDirectorySettingsFile(PathText(settings_.Native() / "To configure.ini"));
    savedDirectory_ = std::filesystem::current_path();
    savedWebSettings_ = CurrentWebSettings();
  }

  void TearDown() override {
    SetSaveDirectorySettingsFile("");
    std::filesystem::current_path(savedDirectory_);
    SetWebSettings(savedWebSettings_);
  }

  // Runs the program once and gives what 目录框 showed when it started and after `action`.
  std::pair<std::string, std::string> Run(const std::function<void()>& action = {}) {
    std::pair<std::string, std::string> shown;
    bool gaveUp = false;
    // The run must end with 0 and must not give up within 10 s. The callback reads the box before
    // and after the action, so first is what the run started with.
    EXPECT_EQ(RunProgramUntilClosed(
                  site_,
                  [&] {
                    shown.first = ControlText(kDownloadPanel, kPanelDirectoryBox);
                    if (action) action();
                    shown.second = ControlText(kDownloadPanel, kPanelDirectoryBox);
                  },
                  10'000, &gaveUp),
              0);
    EXPECT_FALSE(gaveUp);
    return shown;
  }

  // Clicks the browse button directly, because this fixture does not derive from the download
  // fixture and so lacks its Click helper.
  static void Browse() {
    QTest::mouseClick(FindControl(kDownloadPanel, kPanelBrowseButton), Qt::LeftButton);
  }

  TemporaryFolderSwap temporary_;
  NoticeWatcher notices_;
  OpenedPages pages_;
  DemoSite demo_;
  SiteProfile site_;
  TestFolder settings_;
  TestFolder books_;

 private:
  std::filesystem::path savedDirectory_;
  WebSettings savedWebSettings_;
};

TEST_F(PanelAcrossRuns, AChosenFolderIsShownAgainAtTheNextStart) {
  // The answer lives across both runs, but only the first run browses; the second run shows the
  // folder at start, so the stored setting carries it between runs.
  FolderBrowserAnswer answer(QString::fromStdString(books_.Native().string()));
  const std::string chosen = PathText(books_.Native()) + "/";
  EXPECT_EQ(Run(Browse).second, chosen);
  EXPECT_EQ(Run().first, chosen);
}

TEST_F(PanelAcrossRuns, ACancelledBrowserKeepsTheFolderAtTheNextStart) {
  const std::string chosen = PathText(books_.Native()) + "/";
  // Nothing is stored yet, so the first run shows the default; a chosen folder then survives a
  // cancelled browse and the next start.
  EXPECT_EQ(Run().first, DefaultSaveFolder());
  {
    FolderBrowserAnswer answer(QString::fromStdString(books_.Native().string()));
    EXPECT_EQ(Run(Browse).second, chosen);
  }
  {
    FolderBrowserAnswer cancel{QString()};
    EXPECT_EQ(Run(Browse).second, chosen);
  }
  EXPECT_EQ(Run().first, chosen);
}

TEST_F(PanelAcrossRuns, ThePanelGoesWithMainWindow) {
  // While the program runs, the panel is loaded and docked; once the program has closed, the panel
  // is no longer loaded.
  Run([] {
    EXPECT_TRUE(IsLoaded(kDownloadPanel));
    ExpectDocked();
  });
  EXPECT_FALSE(IsLoaded(kDownloadPanel));
}

// --- "下载" ---

using PanelDownload = DownloadSideOnDemo;

// Mode (2) plus a click on the first result adds one panel row. The earlier file of the same name
// is replaced by the book's bytes, with no notice and no other file left in the folder.
TEST_F(PanelDownload, WritesTheSelectedRowsBookIntoTheDirectory) {
  Search("红楼梦");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 0);
  ASSERT_EQ(RowCount(kDownloadPanel, kPanelList), 1);
  books_.Write(GbkToUtf8("红楼梦.txt"), "an earlier file");
  ClickRow(PanelList(), 0);
  Click(kDownloadPanel, kPanelDownloadButton);
  EXPECT_EQ(SavedFile("红楼梦"), BookBytes(Book("红楼梦")));
  EXPECT_TRUE(notices_.Seen().empty());
  EXPECT_EQ(books_.Entries(), std::vector<std::string>{GbkToUtf8("红楼梦.txt")});
}

TEST_F(PanelDownload, WithoutASelectedRowAsksForOneAndFetchesNothing) {
  Search("红楼梦");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 0);
  // A row of -1 clears the selection, so the button shows only the no-row notice and the folder
  // stays empty.
  SetSelectedRow(kDownloadPanel, kPanelList, -1);
  Click(kDownloadPanel, kPanelDownloadButton);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{std::string(kPanelNoRowNotice)});
  EXPECT_TRUE(books_.Entries().empty());
}

// The demo site answers the download with 404; the notice reports the HTTP status, and the earlier
// copy keeps its content.
TEST_F(PanelDownload, AFailedDownloadKeepsTheEarlierFileAndSaysWhy) {
  Search("红楼梦");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 0);
  books_.Write(GbkToUtf8("红楼梦.txt"), "the good copy");
  DemoSiteOptions options;
  options.downloadStatus = 404;
  ASSERT_TRUE(demo_.SetOptions(options));
  ClickRow(PanelList(), 0);
  Click(kDownloadPanel, kPanelDownloadButton);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"下载失败：HTTP 404"});
  EXPECT_EQ(SavedFile("红楼梦"), "the good copy");
}

// The book "../../evil" must be written inside the chosen folder "in" under the changed name
// "_.._evil.txt", and books_ holding only "in" shows nothing was created outside it.
TEST_F(PanelDownload, AHostileNameIsSavedInsideTheDirectory) {
  DemoSiteOptions options;
  options.hostileNames = true;
  ASSERT_TRUE(demo_.SetOptions(options));
  const std::filesystem::path inner = books_.Native() / "in";
  std::filesystem::create_directory(inner);
  SetControlText(kDownloadPanel, kPanelDirectoryBox, PathText(inner) + "/");
  Search("evil");
  ChooseComputedAddresses();
  const std::vector<std::string> names = Names();
  const auto at = std::find(names.begin(), names.end(), std::string("../../evil"));
  ASSERT_NE(at, names.end());
  ClickRow(ResultList(), static_cast<int>(at - names.begin()));
  // The new row is the last in the panel list; the next check confirms that the selected row names
  // that book.
  ClickRow(PanelList(), RowCount(kDownloadPanel, kPanelList) - 1);
  ASSERT_EQ(GetCell(kDownloadPanel, kPanelList, g_panelRow, 0), "../../evil");
  Click(kDownloadPanel, kPanelDownloadButton);
  EXPECT_TRUE(notices_.Seen().empty());
  EXPECT_EQ(books_.Entries(), std::vector<std::string>{"in"});
  EXPECT_EQ(TestFolder::Read(inner / "_.._evil.txt"), BookBytes(Book("../../evil")));
}

// --- the line that says where the book went ---

// Takes the place of the file manager while it lives: records each folder it is asked to show.
class OpenedFolders : public QObject {
  Q_OBJECT

 public:
  // Registering a handler for the "file" scheme makes QDesktopServices::openUrl call Open instead
  // of a file manager; the destructor removes it so later tests are unaffected.
  OpenedFolders() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~OpenedFolders() override { QDesktopServices::unsetUrlHandler("file"); }
  const std::vector<QUrl>& Urls() const { return urls_; }

 public slots:
  void Open(const QUrl& url) { urls_.push_back(url); }

 private:
  std::vector<QUrl> urls_;
};

// Tests the panel's progress label, which after a save names where the book went.
class SavedLine : public DownloadSideOnDemo {
 protected:
  // 红楼梦 saved from the panel into `directory`.
  void SaveFromPanel(const std::string& directory) {
    SetControlText(kDownloadPanel, kPanelDirectoryBox, directory);
    // The row is filled in directly with the file server's address, so no search is needed before
    // the click.
    const int row = AddRow(kDownloadPanel, kPanelList);
    SetCell(kDownloadPanel, kPanelList, row, 0, "红楼梦");
    SetCell(kDownloadPanel, kPanelList, row, 1, FileAddress("红楼梦"));
    SetSelectedRow(kDownloadPanel, kPanelList, row);
    Click(kDownloadPanel, kPanelDownloadButton);
  }
  static QLabel* Line() {
    return qobject_cast<QLabel*>(FindControl(kDownloadPanel, kPanelProgressLabel));
  }
};

// A 120-character folder name makes the text wider than the label. The label keeps the prefix and
// the "红楼梦.txt · 共 2 章" end, replaces the middle with an ellipsis (U+2026), fits its width, and
// carries the whole text as its tooltip.
TEST_F(SavedLine, NamesTheBookCutInTheMiddleWithTheWholePathAsItsTip) {
  const std::filesystem::path deep = books_.Native() / std::string(120, 'd') / "books";
  std::filesystem::create_directories(deep);
  const std::string directory = PathText(deep) + "/";
  SaveFromPanel(directory);
  const QString whole =
      ToQString(kPanelSavedPrefix) + ToQString(directory + "红楼梦.txt") + ToQString(" · 共 2 章");
  EXPECT_EQ(Line()->toolTip(), whole);
  const QString shown = Line()->text();
  EXPECT_TRUE(shown.startsWith(ToQString(kPanelSavedPrefix))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(ToQString("红楼梦.txt · 共 2 章"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();  // the cut
  EXPECT_LE(Line()->fontMetrics().horizontalAdvance(shown), Line()->width());
}

TEST_F(SavedLine, AClickOnItOpensTheBooksFolder) {
  OpenedFolders folders;
  SaveFromPanel(books_.Text());
  // A click on the label asks for the save folder as a file URL, which OpenedFolders records;
  // exactly one is opened.
  QTest::mouseClick(Line(), Qt::LeftButton);
  ASSERT_EQ(folders.Urls().size(), 1u);
  EXPECT_EQ(folders.Urls()[0],
            QUrl::fromLocalFile(QString::fromStdString(books_.Native().string())));
}

// The saved line survives pending events and is cleared, tooltip included, by the next search.
TEST_F(SavedLine, StaysUntilTheNextSearch) {
  OpenedFolders folders;
  SaveFromPanel(books_.Text());
  ProcessPendingEvents();
  EXPECT_TRUE(ControlText(kDownloadPanel, kPanelProgressLabel).starts_with(kPanelSavedPrefix));
  Search("西游");
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelProgressLabel), "");
  EXPECT_EQ(Line()->toolTip(), QString());
  // Nothing is named any more: a click opens nothing.
  QTest::mouseClick(Line(), Qt::LeftButton);
  EXPECT_TRUE(folders.Urls().empty());
}

TEST_F(SavedLine, ADownloadFromTheDialogWritesItToo) {
  // A download started from the new-download dialog writes the same line on the panel, with the
  // dialog's folder in the tooltip.
  LoadWindow(kNewDownloadDialog, kMainWindow);
  SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress("红楼梦"));
  SetControlText(kNewDownloadDialog, kDialogNameBox, "红楼梦");
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, books_.Text());
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(FromQString(Line()->toolTip()), "已保存到：" + books_.Text() + "红楼梦.txt · 共 2 章");
  EXPECT_TRUE(ControlText(kDownloadPanel, kPanelProgressLabel).starts_with(kPanelSavedPrefix));
}

TEST_F(SavedLine, AFailuresReasonStaysTheSameWayAndOpensNothing) {
  OpenedFolders folders;
  // Saving into a missing folder shows the failure both as a notice and on the line, and a click
  // on a failure line opens no folder.
  SaveFromPanel(books_.Text() + "missing/");
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"保存失败：文件夹不存在"});
  EXPECT_EQ(ControlText(kDownloadPanel, kPanelProgressLabel), "保存失败：文件夹不存在");
  QTest::mouseClick(Line(), Qt::LeftButton);
  EXPECT_TRUE(folders.Urls().empty());
}

// A folder given without the trailing "/" still gets the file inside it, at books_/红楼梦.txt.
TEST_F(PanelDownload, ADirectoryWithoutTrailingSeparatorGetsTheFileInside) {
  SetControlText(kDownloadPanel, kPanelDirectoryBox, PathText(books_.Native()));
  Search("红楼梦");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 0);
  ClickRow(PanelList(), 0);
  Click(kDownloadPanel, kPanelDownloadButton);
  EXPECT_EQ(SavedFile("红楼梦"), BookBytes(Book("红楼梦")));
}

}  // namespace

#include "download_panel_test.moc"
