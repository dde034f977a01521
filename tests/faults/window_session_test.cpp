// A whole window session as a user has it: the program starts, a search fills the list, one
// book is saved through the panel (mode (2)) and one through the dialog (mode (1)), and the
// window closes, ending the run. The asan preset runs it under LeakSanitizer, which checks at
// the end of the process that nothing the session allocated was lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <QTest>
#include <QTreeWidget>

#include "app/windows/address_request.h"
#include "app/windows/window_names.h"
#include "core/save_directory.h"
#include "demo/demo_site.h"
#include "sys/paths.h"
#include "sys/window_layer.h"
#include "tests/windows/main_window_fixture.h"
#include "tests/windows/run_program.h"
#include "text/code_page.h"
#include "web/web_settings.h"

namespace {

// Clicks the centre of the control with the left button, which is QTest's default position.
// FindControl looks the control up by the window's name and the control's name.
void Click(std::string_view window, std::string_view control) {
  QTest::mouseClick(FindControl(window, control), Qt::LeftButton);
}

// Clicks the row where it is drawn in the viewport instead of selecting it in code, so the list
// receives the mouse events a user's click would. The assertion returns only from this helper when
// the list is missing or has no such row, and the session goes on.
void ClickRow(std::string_view window, std::string_view list, int row) {
  auto* view = qobject_cast<QTreeWidget*>(FindControl(window, list));
  ASSERT_TRUE(view && view->topLevelItem(row));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualItemRect(view->topLevelItem(row)).center());
}

// Types the keyword into the main window and presses search. The helpers that follow act on row 0
// of the result list.
void Search(std::string_view keyword) {
  SetControlText(kMainWindow, kMainKeywordBox, keyword);
  Click(kMainWindow, kMainSearchButton);
}

// Finds the catalogue book whose name equals the GBK name after conversion to UTF-8, and returns
// the bytes the demo site serves for it. It returns an empty string when no book matches, so the
// comparison still checks that the saved file is empty.
std::string Served(const DemoSite& site, std::string_view name) {
  for (const DemoBook& book : site.Catalogue()) {
    if (book.name == GbkToUtf8(name)) return std::string(BytesView(DemoBookBytes(book)));
  }
  return {};
}

class WindowSession : public ::testing::Test {
 protected:
  // Points the save-directory settings at a file in settings_ whose Catalog entry is books_ with
  // its trailing separator, which is why the test expects the books in books_. The demo site must
  // be running before the test body starts.
  void SetUp() override {
    temporary_.Folder().Write("z.ini", "[.]\r\n.=1\r\n");
    SetSaveDirectorySettingsFile(PathText(settings_.Native() / "To configure.ini"));
    settings_.Write("To configure.ini", "[Catalog]\r\nCatalog=" + books_.Text() + "\r\n");
    ASSERT_TRUE(demo_.Start());
  }
  // Puts back the global state that SetUp or the run changed: the settings-file path, the working
  // directory and the web settings. The last two were captured in savedDirectory_ and
  // savedSettings_ when the fixture was built.
  void TearDown() override {
    SetSaveDirectorySettingsFile("");
    std::filesystem::current_path(savedDirectory_);
    SetWebSettings(savedSettings_);
  }

  TemporaryFolderSwap temporary_;
  TestFolder settings_;
  TestFolder books_;
  NoticeWatcher notices_;
  OpenedPages pages_;
  DemoSite demo_;
  std::filesystem::path savedDirectory_ = std::filesystem::current_path();
  WebSettings savedSettings_ = CurrentWebSettings();
};

TEST_F(WindowSession, SearchesSavesInBothModesAndEnds) {
  SiteProfile site;
  site.novelHost = demo_.HostPort();
  site.fileHost = demo_.HostPort();
  site.startPage = demo_.Url("/");
  // Starts true, so the final check passes only if the run writes false to it.
  bool gaveUp = true;
  const int status = RunProgramUntilClosed(
      site,
      [] {
        Search("红楼梦");
        // First book goes through the panel: pick the mode, click the first search result, then
        // click the panel's first row and its download button.
        Click(kDownloadPanel, kPanelModeComputed);
        ClickRow(kMainWindow, kMainResultList, 0);
        ClickRow(kDownloadPanel, kPanelList, 0);
        Click(kDownloadPanel, kPanelDownloadButton);

        Search("西游");
        Click(kDownloadPanel, kPanelModePages);
        ClickRow(kMainWindow, kMainResultList, 0);
        // In this mode, clicking a result must open the new-download dialog. The wait of up to
        // 10'000 lets the address request finish before the dialog's download button is pressed,
        // and pressing it must close the dialog.
        ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
        ASSERT_TRUE(QTest::qWaitFor([] { return !AddressRequestRunning(); }, 10'000));
        Click(kNewDownloadDialog, kDialogDownloadButton);
        EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
      },
      30'000, &gaveUp);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(gaveUp);
  // No notice may have appeared and exactly one page opened. books_ must hold exactly the two
  // books, listed sorted by Entries, and each must be byte for byte what the demo site served.
  EXPECT_TRUE(notices_.Seen().empty());
  EXPECT_EQ(pages_.Urls().size(), 1u);
  EXPECT_EQ(books_.Entries(),
            (std::vector<std::string>{GbkToUtf8("红楼梦.txt"), GbkToUtf8("西游记.txt")}));
  EXPECT_EQ(TestFolder::Read(books_.Native() / GbkToUtf8("红楼梦.txt")), Served(demo_, "红楼梦"));
  EXPECT_EQ(TestFolder::Read(books_.Native() / GbkToUtf8("西游记.txt")), Served(demo_, "西游记"));
}

}  // namespace
