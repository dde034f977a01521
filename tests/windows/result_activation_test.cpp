// Moving to a result row: mode (2) adds the computed address to the panel's list, mode (1)
// fills the new-download dialog with the address the site offers.
#include "app/windows/result_activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "app/windows/address_request.h"
#include "app/windows/globals.h"
#include "app/windows/new_download_dialog.h"
#include "sys/qt_text.h"
#include "sys/worker.h"
#include "tests/windows/download_fixture.h"

namespace {

using ComputedMode = DownloadSideOnDemo;

// In computed mode a click adds a panel row of name and address without opening the dialog, and
// the address built is the one the demo file server answers at.
TEST_F(ComputedMode, AddsTheBookWithItsComputedAddress) {
  Search("红楼梦");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 0);
  // Host and port come from the demo site; the name goes into the path percent-encoded.
  const std::string expected =
      "http://" + demo_.HostPort() + "/d/file/p/txt/2016/%E7%BA%A2%E6%A5%BC%E6%A2%A6.txt";
  EXPECT_EQ(PanelRows(), (std::vector<std::vector<std::string>>{{"红楼梦", expected}}));
  EXPECT_EQ(g_panelRow, 0);
  EXPECT_EQ(expected, FileAddress("红楼梦"));  // where the file server has it
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
}

TEST_F(ComputedMode, EncodesAnAsciiNameLetterByLetter) {
  Search("Peach");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 0);
  ASSERT_EQ(PanelRows().size(), 1u);
  // Every byte of the name appears as a percent escape, letters included.
  EXPECT_EQ(PanelRows()[0][1],
            "http://" + demo_.HostPort() +
                "/d/file/p/txt/2013/"
                "%50%65%61%63%68%20%42%6C%6F%73%73%6F%6D%20%53%70%72%69%6E%67.txt");
}

// Each Down press moves to a new row and adds it, so three presses give rows 0 to 2 in result
// order and g_panelRow ends on the last one added.
TEST_F(ComputedMode, ArrowKeysOverThreeRowsAddThreeRows) {
  Search("");
  ASSERT_GE(RowCount(kMainWindow, kMainResultList), 3);
  ChooseComputedAddresses();
  ResultList()->setFocus();
  for (int i = 0; i < 3; ++i) QTest::keyClick(ResultList(), Qt::Key_Down);
  const std::vector<std::string> names = Names();
  ASSERT_EQ(PanelRows().size(), 3u);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(PanelRows()[row][0], names[row]);
  EXPECT_EQ(g_panelRow, 2);
}

// Only a move to another row counts; a click on the row that already has focus adds nothing.
TEST_F(ComputedMode, ClickingTheFocusedRowAgainAddsNothing) {
  Search("");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 1);
  ClickRow(ResultList(), 1);
  EXPECT_EQ(PanelRows().size(), 1u);
}

// Rows are not deduplicated: going back to row 1 adds its book again, equal to the first row.
TEST_F(ComputedMode, TheSameBookTwiceGivesTwoRows) {
  Search("");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 1);
  ClickRow(ResultList(), 2);
  ClickRow(ResultList(), 1);
  ASSERT_EQ(PanelRows().size(), 3u);
  EXPECT_EQ(PanelRows()[0], PanelRows()[2]);
}

// The row added for the Ctrl-click is the lowest selected one, row 1, not row 3 where the focus
// went.
TEST_F(ComputedMode, WithSeveralRowsSelectedTheLowestIsUsed) {
  Search("");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 1);
  ClickRow(ResultList(), 3, Qt::ControlModifier);  // row 3 gets the focus, row 1 stays selected
  const std::string name = Names()[1];
  ASSERT_EQ(PanelRows().size(), 2u);
  EXPECT_EQ(PanelRows()[1][0], name);
}

// The Ctrl-click that deselects row 1 and the Ctrl+Down that only moves focus both leave no
// selection, so the panel keeps the single row from the first click.
TEST_F(ComputedMode, AMoveThatLeavesNoRowSelectedDoesNothing) {
  Search("");
  ChooseComputedAddresses();
  ClickRow(ResultList(), 1);
  ClickRow(ResultList(), 1, Qt::ControlModifier);  // deselects it; the focus stays
  QTest::keyClick(ResultList(), Qt::Key_Down, Qt::ControlModifier);  // moves the focus only
  ASSERT_EQ(ResultList()->currentIndex().row(), 2);
  ASSERT_EQ(SelectedRow(kMainWindow, kMainResultList), -1);
  EXPECT_EQ(PanelRows().size(), 1u);
}

using PagesMode = DownloadSideOnDemo;

// ASSERT in this void helper returns from the helper only; the calling test goes on with the
// failure recorded.
void ExpectDialog(const std::string& address, const std::string& name,
                  const std::string& directory) {
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogAddressBox), address);
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogNameBox), name);
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogDirectoryBox), directory);
}

// The default mode opens the dialog, leaves the panel untouched, and makes the dialog a visible,
// modeless child of the main window.
TEST_F(PagesMode, FillsTheDialogWithTheAddressTheSiteOffers) {
  Search("红楼梦");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  ExpectDialog(FileAddress("红楼梦"), "红楼梦", books_.Text());
  EXPECT_TRUE(PanelRows().empty());
  FormWindow* dialog = FindFormWindow(kNewDownloadDialog);
  EXPECT_TRUE(qobject_cast<NewDownloadDialog*>(dialog));
  EXPECT_EQ(dialog->parentWidget(), window_.get());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
}

TEST_F(PagesMode, ALinkInOtherLetterCaseStillHasTheNameReplaced) {
  Search("Peach");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  ExpectDialog(FileAddress("Peach Blossom Spring"), "Peach Blossom Spring", books_.Text());
}

// The directory comes from the panel's box at the moment of the click, typed text included.
TEST_F(PagesMode, TheDirectoryIsWhatThePanelShowsNow) {
  SetControlText(kDownloadPanel, kPanelDirectoryBox, "typed/here");
  Search("红楼梦");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  ExpectDialog(FileAddress("红楼梦"), "红楼梦", "typed/here");
}

// When both pages are refused, the address box gets only the scheme, while name and directory
// still fill.
TEST_F(PagesMode, ASiteThatAnswersNeitherPageGivesTheBareScheme) {
  Search("红楼梦");
  ASSERT_TRUE(demo_.SetRefusing(true));
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  ExpectDialog("http://", "红楼梦", books_.Text());
}

// Counts top-level NewDownloadDialogs that are not being destroyed, so one awaiting deletion does
// not count as open.
int DialogsOpen() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const auto* dialog = qobject_cast<NewDownloadDialog*>(widget);
    if (dialog && !dialog->IsDestroying()) ++count;
  }
  return count;
}

// A second row reuses the first dialog: it is restored from minimized and shown, and its boxes are
// refilled, overwriting the directory the user had edited.
TEST_F(PagesMode, AnOpenDialogIsBroughtForwardAndRefilledNotDuplicated) {
  Search("");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  FormWindow* first = FindFormWindow(kNewDownloadDialog);
  ASSERT_TRUE(first);
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox, "edited by the user");
  first->showMinimized();
  const std::string name = Names()[2];
  ClickRow(ResultList(), 2);
  ASSERT_TRUE(WaitForAddress());
  EXPECT_EQ(FindFormWindow(kNewDownloadDialog), first);
  EXPECT_EQ(DialogsOpen(), 1);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_TRUE(first->isVisible());
  ExpectDialog(FileAddress(name), name, books_.Text());
}

TEST_F(PagesMode, AMoveThatLeavesNoRowSelectedOpensNoDialog) {
  Search("");
  ClickRow(ResultList(), 1, Qt::ControlModifier);  // selects row 1
  ClickRow(ResultList(), 1, Qt::ControlModifier);  // and deselects it
  // Removes the dialog the first Ctrl-click opened, so any dialog seen afterwards would have to
  // come from the next move.
  DestroyWindow(kNewDownloadDialog);
  QTest::keyClick(ResultList(), Qt::Key_Down, Qt::ControlModifier);
  ASSERT_EQ(SelectedRow(kMainWindow, kMainResultList), -1);
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
}

// The site's two pages are read on a worker: the dialog opens at once, the window goes on with
// its events, and the address follows.
TEST_F(PagesMode, TheDialogOpensAtOnceAndTheAddressFollows) {
  Search("红楼梦");
  demo_.SetDelay(150, /*everyRequest=*/true);
  int beats = 0;
  // A 10 ms timer counts beats; any beat shows the event loop ran while the pages were read.
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
  heartbeat.start(10);
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_TRUE(AddressRequestRunning());
  const auto* box = qobject_cast<QLineEdit*>(FindControl(kNewDownloadDialog, kDialogAddressBox));
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogAddressBox), "");
  // While the address is pending the box is empty and shows kDialogAddressComing as its
  // placeholder; placeholder and tooltip are both cleared once it arrives.
  EXPECT_EQ(FromQString(box->placeholderText()), kDialogAddressComing);
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogNameBox), "红楼梦");
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogDirectoryBox), books_.Text());
  ASSERT_TRUE(WaitForAddress());
  EXPECT_GT(beats, 0);  // the window's timers ran while the pages were read
  ExpectDialog(FileAddress("红楼梦"), "红楼梦", books_.Text());
  EXPECT_EQ(box->placeholderText(), QString());
  EXPECT_EQ(box->toolTip(), QString());
}

// With every request slow, a click on row 1 before row 0's pages arrive must leave row 1's address
// in the dialog.
TEST_F(PagesMode, AMoveToAnotherRowSupersedesTheEarlierRequest) {
  Search("");
  demo_.SetDelay(200, /*everyRequest=*/true);
  const std::vector<std::string> names = Names();
  ClickRow(ResultList(), 0);
  ClickRow(ResultList(), 1);
  ASSERT_TRUE(WaitForAddress());
  ExpectDialog(FileAddress(names[1]), names[1], books_.Text());
  // Nothing of the first row comes later: once its worker has ended, what it left is handled.
  ASSERT_TRUE(QTest::qWaitFor([] { return RunningWorkerCount() == 0; }, 5000));
  // Handles whatever the ended workers queued, so a late result from row 0 would show in the check
  // below.
  ProcessPendingEvents();
  ExpectDialog(FileAddress(names[1]), names[1], books_.Text());
}

TEST_F(PagesMode, WhatTheUserTypesWhileThePagesAreReadStands) {
  Search("红楼梦");
  demo_.SetDelay(150, /*everyRequest=*/true);
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(AddressRequestRunning());
  // Typed while the request runs; the address that arrives later must not overwrite it.
  QTest::keyClicks(FindControl(kNewDownloadDialog, kDialogAddressBox), "http://typed/");
  ASSERT_TRUE(WaitForAddress());
  ExpectDialog("http://typed/", "红楼梦", books_.Text());
}

TEST_F(PagesMode, ClosingTheDialogStopsTheRequest) {
  Search("红楼梦");
  demo_.SetDelay(2000, /*everyRequest=*/true);
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(AddressRequestRunning());
  ASSERT_TRUE(FindFormWindow(kNewDownloadDialog)->close());
  // The request must stop within a second of the close, well before the delayed pages would come.
  ASSERT_TRUE(QTest::qWaitFor([] { return !AddressRequestRunning(); }, 1000));
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
}

// With the dialog open, moving through the results with the arrow keys refills it and brings
// it forward, and the keys keep moving through the results.
TEST_F(PagesMode, AnOpenDialogIsRefilledWithoutTakingTheFocusFromTheList) {
  Search("");
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  const std::vector<std::string> names = Names();
  // Makes the main window active and the list focused, so the keys below go wherever focus is and
  // would stray if refilling the dialog took it.
  window_->activateWindow();
  QApplication::setActiveWindow(window_.get());
  ResultList()->setFocus();
  for (int row = 1; row <= 2; ++row) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(WaitForAddress());
    EXPECT_EQ(ResultList()->currentIndex().row(), row);
    EXPECT_EQ(QApplication::focusWidget(), ResultList());
    ExpectDialog(FileAddress(names[row]), names[row], books_.Text());
  }
}

using WithoutPanel = DownloadSideOnDemo;

TEST_F(WithoutPanel, ActivatingAResultChangesNothing) {
  Search("");
  // With the panel gone, neither a click nor an arrow key opens the dialog, moves g_panelRow or
  // raises a notice.
  DestroyWindow(kDownloadPanel);
  ASSERT_FALSE(IsLoaded(kDownloadPanel));
  const int panelRow = g_panelRow;
  ClickRow(ResultList(), 1);
  QTest::keyClick(ResultList(), Qt::Key_Down);
  EXPECT_FALSE(IsLoaded(kNewDownloadDialog));
  EXPECT_EQ(g_panelRow, panelRow);
  EXPECT_TRUE(notices_.Seen().empty());
}

}  // namespace
