/*
 * Tests BrowseForFolder and OpenWebPage with the watchers standing in for the user.
 * FolderBrowserAnswer picks a folder or cancels in the dialog and records its title and start
 * folder. OpenedPages records addresses instead of opening a browser.
 */
#include "sys/shell_services.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include "sys/paths.h"
#include "sys/qt_text.h"
#include "tests/support/test_folder.h"
#include "tests/sys/qt_watchers.h"
#include "tests/sys/test_form.h"

namespace {

TEST(BrowseForFolder, GivesTheChosenFolderWithTheProgramBlockedMeanwhile) {
  TestForm form;
  form.Load();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TestFolder folder;
  const std::filesystem::path chosen = folder.Native() / "\xE5\xB0\x8F\xE8\xAF\xB4";  // UTF-8
  std::filesystem::create_directory(chosen);
  FolderBrowserAnswer answer(QString::fromStdString(chosen.string()));
  bool blocked = false;
  // Runs inside the dialog's event loop, so it sees whether the folder dialog is the active modal
  // widget while BrowseForFolder waits.
  QTimer::singleShot(0, [&] {
    blocked = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr &&
              QApplication::activeModalWidget()->isModal();
  });
  // The chosen folder comes back as the test folder's path joined to the new name with a forward
  // slash.
  EXPECT_EQ(BrowseForFolder("选择目录"), folder.Native().string() + "/小说");
  EXPECT_EQ(answer.Titles(), std::vector<std::string>{"选择目录"});
  EXPECT_TRUE(blocked);
}

TEST(BrowseForFolder, CancelledGivesNothing) {
  FolderBrowserAnswer answer{QString()};
  EXPECT_EQ(BrowseForFolder(""), "");
  EXPECT_EQ(answer.Titles().size(), 1u);
}

TEST(BrowseForFolder, OpensAtTheStartFolder) {
  TestFolder folder;
  const std::filesystem::path start = folder.Native() / "\xE5\xB0\x8F\xE8\xAF\xB4";  // UTF-8
  std::filesystem::create_directory(start);
  FolderBrowserAnswer answer{QString()};
  // The start folder is passed with a trailing slash, yet the dialog is expected to open at the
  // folder itself.
  EXPECT_EQ(BrowseForFolder("", PathText(start) + "/"), "");
  ASSERT_EQ(answer.StartFolders().size(), 1u);
  EXPECT_EQ(std::filesystem::path(answer.StartFolders()[0]), start);
}

TEST(OpenWebPage, ABareHostGetsHttp) {
  OpenedPages pages;
  EXPECT_TRUE(OpenWebPage("www.example.com"));
  EXPECT_TRUE(OpenWebPage("https://example.org/a?b=1"));
  // An empty address is refused and records nothing, which is why only two addresses are stored.
  EXPECT_FALSE(OpenWebPage(""));
  ASSERT_EQ(pages.Urls().size(), 2u);
  EXPECT_EQ(pages.Urls()[0].toString(), "http://www.example.com");
  EXPECT_EQ(pages.Urls()[1].toString(), "https://example.org/a?b=1");
}

}  // namespace
