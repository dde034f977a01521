// NewDownloadDialog: its form, its three checks in order, and the download it makes.
#include "app/windows/new_download_dialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include "sys/qt_text.h"
#include "tests/windows/download_fixture.h"

namespace {

using DialogForm = DownloadSideOnDemo;

struct ControlPlace {
  std::string_view name;
  QRect rect;
};

// Loads the dialog over MainWindow and checks its caption, a 303 by 150 outer frame, the missing
// minimize and maximize buttons, its transient owner, where each control sits and what the labels
// and button say.
TEST_F(DialogForm, IsAFixedWindowCaptionedAndLaidOutAsItsForm) {
  LoadWindow(kNewDownloadDialog, kMainWindow);
  FormWindow* dialog = FindFormWindow(kNewDownloadDialog);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(FromQString(dialog->windowTitle()), "新建下载");
  EXPECT_EQ(dialog->frameGeometry().size(), QSize(303, 150));
  // Equal minimum and maximum sizes leave the user no size to drag the dialog to.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Transient for MainWindow: the window manager keeps it above its owner.
  EXPECT_EQ(dialog->windowType(), Qt::Dialog);
  // windowHandle() is null until the native window exists, so asserting first keeps the next check
  // from dereferencing null.
  ASSERT_TRUE(dialog->windowHandle());
  EXPECT_EQ(dialog->windowHandle()->transientParent(), FindFormWindow(kMainWindow)->windowHandle());
  // Labels stand at x 8 and boxes at x 64, in rows 40 apart (y 8, 48, 88); the directory box is
  // cut to 160 wide so the button fits after it at 64 + 160 + 8 = 232.
  const std::vector<ControlPlace> places = {
      {kDialogAddressLabel, {8, 8, 56, 24}},     {kDialogAddressBox, {64, 8, 224, 24}},
      {kDialogNameLabel, {8, 48, 56, 24}},       {kDialogNameBox, {64, 48, 224, 24}},
      {kDialogDirectoryLabel, {8, 88, 56, 24}},  {kDialogDirectoryBox, {64, 88, 160, 24}},
      {kDialogDownloadButton, {232, 88, 56, 24}}};
  for (const ControlPlace& place : places) {
    // The streamed name, passed through GbkToUtf8, tells a failure which control is out of place.
    EXPECT_EQ(FindControl(kNewDownloadDialog, place.name)->geometry(), place.rect)
        << GbkToUtf8(place.name);
  }
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogAddressLabel), "网  站：");
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogNameLabel), "文件名：");
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogDirectoryLabel), "下载到：");
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogDownloadButton), "下载");
  // Off the form: "取消" in the same place, hidden until a download runs.
  EXPECT_EQ(FindControl(kNewDownloadDialog, kDialogCancelButton)->geometry(),
            QRect(232, 88, 56, 24));
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogCancelButton), "取消");
  // It shares the download button's rect, so only visibility tells the two apart.
  EXPECT_FALSE(FindControl(kNewDownloadDialog, kDialogCancelButton)->isVisible());
  // Each box must be a QLineEdit, which the address placeholder checks rely on, and each opens
  // empty.
  for (const std::string_view box : {kDialogAddressBox, kDialogNameBox, kDialogDirectoryBox}) {
    EXPECT_TRUE(qobject_cast<QLineEdit*>(FindControl(kNewDownloadDialog, box)));
    EXPECT_EQ(ControlText(kNewDownloadDialog, box), "");
  }
}

// One run of the checks: the text for the directory, address and name boxes and the single notice
// expected; label serves as both the printed value and the test's name.
struct CheckCase {
  const char* label;
  std::string directory;
  std::string address;
  std::string name;
  std::string notice;
};

// Cases print as their label.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }

class DialogChecks : public DownloadSideOnDemo, public ::testing::WithParamInterface<CheckCase> {};

// The first empty box of directory, address, name is named; nothing is fetched or written and
// the dialog stays with its boxes as they were.
TEST_P(DialogChecks, NameTheFirstEmptyBox) {
  const CheckCase& c = GetParam();
  LoadWindow(kNewDownloadDialog, kMainWindow);
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, c.directory);
  SetControlText(kNewDownloadDialog, kDialogAddressBox, c.address);
  SetControlText(kNewDownloadDialog, kDialogNameBox, c.name);
  Click(kNewDownloadDialog, kDialogDownloadButton);
  // Exactly one notice: once a check fails, no later check adds its own.
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{c.notice});
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogDirectoryBox), c.directory);
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogAddressBox), c.address);
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogNameBox), c.name);
  EXPECT_TRUE(books_.Entries().empty());
}

// The order follows from the cases: AllEmpty and DirectoryEmpty both give the directory notice, so
// the directory is checked before the address; AddressEmpty gives the address notice although a
// name is given, and the name comes last. The lambda turns each label into the test name, so
// labels must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogChecks,
    ::testing::Values(CheckCase{"AllEmpty", "", "", "", "请输入目录！"},
                      CheckCase{"DirectoryEmpty", "", "http://x/a.txt", "a", "请输入目录！"},
                      CheckCase{"AddressEmpty", "/tmp/", "", "a", "请输入网站！"},
                      CheckCase{"NameEmpty", "/tmp/", "http://x/a.txt", "", "请输入文件名！"}),
    [](const auto& info) { return std::string(info.param.label); });

// Spaces fill a box as far as the checks go; the download of " " then fails and says so.
TEST_F(DialogForm, BoxesOfSpacesPassTheChecks) {
  LoadWindow(kNewDownloadDialog, kMainWindow);
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, " ");
  SetControlText(kNewDownloadDialog, kDialogAddressBox, " ");
  SetControlText(kNewDownloadDialog, kDialogNameBox, "a");
  Click(kNewDownloadDialog, kDialogDownloadButton);
  // One notice only, with the dialog still loaded below: a failed download reports once and leaves
  // the boxes for the user to correct.
  ASSERT_EQ(notices_.Seen().size(), 1u);
  EXPECT_TRUE(notices_.Seen()[0].text.starts_with("下载失败："))
      << GbkToUtf8(notices_.Seen()[0].text);
  EXPECT_TRUE(IsLoaded(kNewDownloadDialog));
}

// A name of spaces passes the check too, but leaves nothing to name a file by.
TEST_F(DialogForm, ANameOfSpacesIsRefusedAsAFileName) {
  LoadWindow(kNewDownloadDialog, kMainWindow);
  // With a real folder and an address the file server has, only the name can stop the download
  // here.
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, books_.Text());
  SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress("红楼梦"));
  SetControlText(kNewDownloadDialog, kDialogNameBox, "  ");
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"书名无法用作文件名！"});
  EXPECT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_TRUE(books_.Entries().empty());
}

using DialogDownload = DownloadSideOnDemo;

// Runs the whole path: a search, a click on the first result in the mode that fills the dialog, a
// wait for the address, then the download. The file must equal the served bytes, no notice may
// appear, and the dialog must unload.
TEST_F(DialogDownload, WritesExactlyTheBytesServedAndCloses) {
  Search("红楼梦");
  ClickRow(ResultList(), 0);  // mode (1) fills the dialog
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  ASSERT_TRUE(WaitForAddress());
  // A same-named file written first shows the download overwrites it.
  books_.Write(GbkToUtf8("红楼梦.txt"), "an earlier file");
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(SavedFile("红楼梦"), BookBytes(Book("红楼梦")));
  EXPECT_TRUE(notices_.Seen().empty());
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
  ProcessPendingEvents();  // the deferred deletion
  // IsLoaded is already false above, yet the object stays among the window's children until the
  // deferred deletion runs; only then is the count zero.
  EXPECT_EQ(window_->findChildren<NewDownloadDialog*>().size(), 0);
}

// The boxes are read when the button is clicked, so edits made after the dialog was filled decide
// the address, the name and the folder.
TEST_F(DialogDownload, UsesTheBoxesAsTheUserCorrectedThem) {
  Search("红楼梦");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress("西游记"));
  SetControlText(kNewDownloadDialog, kDialogNameBox, "西游");
  // No trailing separator: the file still goes inside the folder.
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, PathText(books_.Native()));
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(SavedFile("西游"), BookBytes(Book("西游记")));
  // The only entry is the typed name with .txt added; nothing is saved under the row's own name.
  EXPECT_EQ(books_.Entries(), std::vector<std::string>{GbkToUtf8("西游.txt")});
}

// A 404 must leave the earlier file as it was and the dialog open, and the same button must then
// succeed once the site is back to its defaults.
TEST_F(DialogDownload, AFailedDownloadKeepsTheEarlierFileAndTheDialogOpen) {
  Search("红楼梦");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  books_.Write(GbkToUtf8("红楼梦.txt"), "the good copy");
  DemoSiteOptions options;
  options.downloadStatus = 404;
  ASSERT_TRUE(demo_.SetOptions(options));
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{"下载失败：HTTP 404"});
  EXPECT_EQ(SavedFile("红楼梦"), "the good copy");
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  // Corrected, the next try succeeds and closes the dialog.
  ASSERT_TRUE(demo_.SetOptions(DemoSiteOptions{}));
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(SavedFile("红楼梦"), BookBytes(Book("红楼梦")));
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
}

TEST_F(DialogDownload, AFailedWriteIsReportedAndTheDialogStays) {
  Search("红楼梦");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  // A subfolder that does not exist; the empty entry list below shows the download does not create
  // it.
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, books_.Text() + "missing/");
  Click(kNewDownloadDialog, kDialogDownloadButton);
  ASSERT_EQ(notices_.Seen().size(), 1u);
  EXPECT_TRUE(notices_.Seen()[0].text.starts_with("保存失败："))
      << GbkToUtf8(notices_.Seen()[0].text);
  EXPECT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_TRUE(books_.Entries().empty());
}

// A name that climbs with .. and slashes still yields a single entry in the folder, with no
// separator left in it.
TEST_F(DialogDownload, AHostileNameStaysInsideTheFolder) {
  LoadWindow(kNewDownloadDialog, kMainWindow);
  SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress("红楼梦"));
  SetControlText(kNewDownloadDialog, kDialogNameBox, "../../x");
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, books_.Text());
  Click(kNewDownloadDialog, kDialogDownloadButton);
  EXPECT_EQ(books_.Entries(), std::vector<std::string>{"_.._x.txt"});
}

// close() returning true shows the request was accepted; with all three boxes filled, closing
// still writes nothing.
TEST_F(DialogDownload, TheCloseBoxClosesWithoutWriting) {
  LoadWindow(kNewDownloadDialog, kMainWindow);
  SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress("红楼梦"));
  SetControlText(kNewDownloadDialog, kDialogNameBox, "红楼梦");
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, books_.Text());
  EXPECT_TRUE(FindFormWindow(kNewDownloadDialog)->close());
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
  EXPECT_TRUE(books_.Entries().empty());
}

}  // namespace
