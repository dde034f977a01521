// The format books are saved in, chosen under "保存格式" on the panel: kept in "To configure.ini"
// beside the save directory, used by the panel's and the dialog's downloads alike, the file
// named after it, and the saved line with the chapters found. A book whose name code page 936
// cannot hold downloads in both modes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include <QComboBox>
#include <QLabel>

#include "app/windows/globals.h"
#include "app/windows/window_names.h"
#include "core/book_format.h"
#include "core/save_settings.h"
#include "sys/qt_text.h"
#include "tests/windows/download_fixture.h"
#include "text/code_page.h"

namespace {

// "南汉刘䶮传" in UTF-8: "䶮" has no code page 936 form, so it cannot be a literal here.
constexpr const char* kRareName = "\xE5\x8D\x97\xE6\xB1\x89\xE5\x88\x98\xE4\xB6\xAE\xE4\xBC\xA0";

QComboBox* FormatBox() {
  return qobject_cast<QComboBox*>(FindControl(kDownloadPanel, kPanelFormatBox));
}

using SaveFormatChoice = DownloadSideOnDemo;

TEST_F(SaveFormatChoice, IsKeptBesideTheSaveDirectoryAndShownAgain) {
  EXPECT_EQ(FormatBox()->currentIndex(), static_cast<int>(BookFormat::kAsServed));
  EXPECT_EQ(FormatBox()->currentText(), ToQString("原样（网站的编码）"));
  FormatBox()->setCurrentIndex(static_cast<int>(BookFormat::kEpub));
  EXPECT_EQ(StoredSaveFormat(), BookFormat::kEpub);
  const std::string settings = TestFolder::Read(settings_.Native() / "To configure.ini");
  EXPECT_NE(settings.find("Catalog=" + books_.Text()), std::string::npos) << settings;
  EXPECT_NE(settings.find("[Save]"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Format=epub"), std::string::npos) << settings;
}

struct FormatCase {
  const char* label;
  int mode;  // 1: the dialog, from the book's pages; 2: the panel, computed
  BookFormat format;
  const char* keyword;
  const char* name;      // nullptr: "南汉刘䶮传"
  const char* chapters;  // how the saved line ends
  std::string Name() const { return name ? name : Utf8ToGbk(kRareName); }
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class SaveFormatDownload : public DownloadSideOnDemo,
                           public ::testing::WithParamInterface<FormatCase> {
 protected:
  // Picks the first result for the keyword in the case's mode and downloads it.
  void DownloadFirstResult(const FormatCase& c) {
    if (c.mode == 2) ChooseComputedAddresses();
    Search(c.keyword);
    ASSERT_GE(ResultList()->topLevelItemCount(), 1);
    ClickRow(ResultList(), 0);
    if (c.mode == 1) {
      ASSERT_TRUE(WaitForAddress());
      ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
      Click(kNewDownloadDialog, kDialogDownloadButton);
    } else {
      ClickRow(PanelList(), g_panelRow);
      Click(kDownloadPanel, kPanelDownloadButton);
    }
  }
};

TEST_P(SaveFormatDownload, SavesTheBookInTheFormatChosenAndSaysWhatItHolds) {
  const FormatCase& c = GetParam();
  FormatBox()->setCurrentIndex(static_cast<int>(c.format));
  DownloadFirstResult(c);
  EXPECT_EQ(NoticeTexts(), std::vector<std::string>{});

  const std::string name = c.Name();
  const std::string file = name + std::string(BookFormatExtension(c.format));
  const std::filesystem::path path = books_.Native() / GbkToUtf8(file);
  const std::string saved = TestFolder::Read(path);
  const std::string served = BookBytes(Book(name));
  switch (c.format) {
    case BookFormat::kAsServed:
      EXPECT_EQ(saved, served);
      break;
    case BookFormat::kUtf8:
      EXPECT_EQ(saved, GbkToUtf8(served));
      break;
    case BookFormat::kEpub:
      // The writer's EPUBs go through epubcheck in the core tests.
      EXPECT_EQ(saved.substr(30, 28), "mimetypeapplication/epub+zip");
      break;
  }
  EXPECT_FALSE(std::filesystem::exists(books_.Native() / GbkToUtf8(name + ".txt.part")));
  const QString line = FindControl(kDownloadPanel, kPanelProgressLabel)->toolTip();
  EXPECT_EQ(FromQString(line), "已保存到：" + books_.Text() + file + " · " + c.chapters);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SaveFormatDownload,
    ::testing::Values(
        FormatCase{"EpubFromTheDialog", 1, BookFormat::kEpub, "聊斋", "聊斋志异",
                   "共 5 章 · 缺第 3 章 · 重复第 4 章"},
        FormatCase{"Utf8FromThePanel", 2, BookFormat::kUtf8, "红楼", "红楼梦", "共 2 章"},
        FormatCase{"RareNameFromTheDialog", 1, BookFormat::kAsServed, "南汉", nullptr, "共 2 章"},
        FormatCase{"RareNameFromThePanel", 2, BookFormat::kUtf8, "南汉", nullptr, "共 2 章"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
