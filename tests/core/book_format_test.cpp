// Saving a book in a format: what the UTF-8 file holds, the chapters reported, the input never
// replaced, a link at the output never written through, nothing left behind on failure, a
// finished download made into the final file, and the [Save] settings.
#include "core/book_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/save_directory.h"
#include "core/save_settings.h"
#include "demo/demo_catalogue.h"
#include "sys/file_failure.h"
#include "tests/support/test_folder.h"
#include "text/code_page.h"

namespace {

// Copies the char8_t bytes into a std::string, for comparing with names and file contents held as
// std::string.
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// 聊斋志异 as the demo site serves it: GB18030, chapters 1, 2, 4, 4, 5.
std::string GappedBook() {
  // The book is looked up by name, and its bytes are returned exactly as the demo site serves
  // them.
  for (const DemoBook& book : DemoCatalogue()) {
    if (book.name == U8(u8"聊斋志异")) {
      const Bytes bytes = DemoBookBytes(book);
      return std::string(BytesView(bytes));
    }
  }
  // ADD_FAILURE lets the caller go on with an empty book, and its own checks then fail.
  ADD_FAILURE() << "no demo book with a gap";
  return {};
}

BookFormatOptions Options(BookFormat format, BookScript script = BookScript::kKeep) {
  BookFormatOptions options;
  options.format = format;
  options.script = script;
  return options;
}

class BookFormats : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_.Native() / name).string(); }

  // The folder holds these names and nothing else (no work folder, no temporary file).
  void ExpectEntries(std::vector<std::string> names) const {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder_.Entries(), names);
  }

  TestFolder folder_;
};

TEST_F(BookFormats, Utf8HoldsTheTextAndTheReportHoldsTheChapters) {
  const std::string served = GappedBook();
  folder_.Write("book.txt", served);
  // The output sits beside the input in the same folder.
  const FormatResult result =
      ConvertBook(Path("book.txt"), Path("book.utf8.txt"), Options(BookFormat::kUtf8));
  ASSERT_TRUE(result.Done()) << result.detail;
  EXPECT_EQ(result.path, Path("book.utf8.txt"));
  EXPECT_EQ(result.format, BookFormat::kUtf8);
  EXPECT_EQ(result.encoding, BookEncoding::kGb18030);
  EXPECT_EQ(result.undecodableBytes, 0u);
  const std::string written = TestFolder::Read(folder_.Native() / "book.utf8.txt");
  EXPECT_EQ(written, GbkToUtf8(served));
  EXPECT_NE(written.find("\r\n"), std::string::npos);  // line ends kept
  EXPECT_EQ(result.bytes, written.size());
  // The headings 1, 2, 4, 4, 5 count as five. Chapter 3 is reported missing and chapter 4
  // duplicated.
  EXPECT_EQ(result.chapters.count, 5u);
  EXPECT_EQ(result.chapters.missing, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(result.chapters.duplicated, (std::vector<std::int64_t>{4}));
  // The input file must be byte for byte what was written.
  EXPECT_EQ(TestFolder::Read(folder_.Native() / "book.txt"), served);
  ExpectEntries({"book.txt", "book.utf8.txt"});
}

TEST_F(BookFormats, Utf8OfUtf8DropsTheMarkAndCountsBadBytes) {
  // The input is a byte order mark, valid UTF-8 and one stray 0xFF byte. The mark is dropped, and
  // the stray byte becomes one U+FFFD and one undecodable byte.
  folder_.Write("in.txt", "\xEF\xBB\xBF" + U8(u8"第1章\n书") + "\xFF\n");
  const FormatResult result =
      ConvertBook(Path("in.txt"), Path("out.txt"), Options(BookFormat::kUtf8));
  ASSERT_TRUE(result.Done()) << result.detail;
  EXPECT_EQ(result.encoding, BookEncoding::kUtf8);
  EXPECT_EQ(result.undecodableBytes, 1u);
  EXPECT_EQ(TestFolder::Read(folder_.Native() / "out.txt"), U8(u8"第1章\n书\uFFFD\n"));
  EXPECT_EQ(result.chapters.count, 1u);
}

TEST_F(BookFormats, TraditionalScriptForUtf8) {
  folder_.Write("in.txt", "第一章　汉字\r\n头发\r\n");  // GB18030
  const FormatResult result = ConvertBook(Path("in.txt"), Path("out.txt"),
                                          Options(BookFormat::kUtf8, BookScript::kTraditional));
  ASSERT_TRUE(result.Done()) << result.detail;
  // Only the characters with traditional forms change. The full-width space and the \r\n line ends
  // stay as they were.
  EXPECT_EQ(TestFolder::Read(folder_.Native() / "out.txt"), U8(u8"第一章　漢字\r\n頭髮\r\n"));
  EXPECT_EQ(result.chapters.count, 1u);
}

TEST_F(BookFormats, NeverReplacesTheInput) {
  const std::string served = GappedBook();
  folder_.Write("book.epub", served);  // a text book that happens to be named .epub
  std::filesystem::create_hard_link(folder_.Native() / "book.epub", folder_.Native() / "same.txt");
  // Each output names the input file. These are the path itself; ConvertedBookPath of an .epub
  // path as epub, which is the same path again; a hard link to it; and the path with "./". Each
  // must be refused with kSameFile.
  for (const std::string& output :
       {Path("book.epub"), ConvertedBookPath(Path("book.epub"), BookFormat::kEpub),
        Path("same.txt"), folder_.Text() + "./book.epub"}) {
    const FormatResult result = ConvertBook(Path("book.epub"), output, Options(BookFormat::kEpub));
    EXPECT_EQ(result.failure, FormatFailure::kSameFile) << output;
  }
  EXPECT_EQ(TestFolder::Read(folder_.Native() / "book.epub"), served);
  // No stray output or work file is left by the refusals.
  ExpectEntries({"book.epub", "same.txt"});
}

TEST_F(BookFormats, ALinkAtTheOutputIsReplacedNotWrittenThrough) {
  folder_.Write("book.txt", GappedBook());
  folder_.Write("victim", "keep me");
  for (BookFormat format : {BookFormat::kUtf8, BookFormat::kEpub}) {
    // The link is made again on each pass, because the previous pass removed the file that
    // replaced it.
    std::filesystem::create_symlink(folder_.Native() / "victim", folder_.Native() / "out");
    const FormatResult result = ConvertBook(Path("book.txt"), Path("out"), Options(format));
    ASSERT_TRUE(result.Done()) << result.detail;
    EXPECT_FALSE(std::filesystem::is_symlink(folder_.Native() / "out"));
    // The output is a plain file of the reported size, and the link's target keeps its text.
    EXPECT_EQ(std::filesystem::file_size(folder_.Native() / "out"), result.bytes);
    EXPECT_EQ(TestFolder::Read(folder_.Native() / "victim"), "keep me");
    std::filesystem::remove(folder_.Native() / "out");
  }
}

TEST_F(BookFormats, TheOutputGetsANewFilesMode) {
  folder_.Write("book.txt", GappedBook());
  // Under umask 027, a new file's 0666 becomes 0640. The output must carry that mode whatever the
  // input's mode is.
  const mode_t saved = umask(027);
  for (BookFormat format : {BookFormat::kUtf8, BookFormat::kEpub}) {
    const std::string output = Path(std::string(BookFormatName(format)));
    ASSERT_TRUE(ConvertBook(Path("book.txt"), output, Options(format)).Done());
    struct stat status {};
    ASSERT_EQ(stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << output;
  }
  umask(saved);
}

// Four failures are tried: an output folder that does not exist, an output that is a folder, an
// input that does not exist, and an input that is a FIFO, which must fail rather than block. None
// may leave a file behind.
TEST_F(BookFormats, FailuresLeaveNothingBehind) {
  folder_.Write("book.txt", GappedBook());
  FormatResult result =
      ConvertBook(Path("book.txt"), Path("no-folder/out.epub"), Options(BookFormat::kEpub));
  EXPECT_EQ(result.failure, FormatFailure::kWrite);
  EXPECT_EQ(result.fileFailure, FileFailure::kFolderGone);

  std::filesystem::create_directory(folder_.Native() / "folder.epub");
  result = ConvertBook(Path("book.txt"), Path("folder.epub"), Options(BookFormat::kEpub));
  EXPECT_EQ(result.failure, FormatFailure::kWrite);

  result = ConvertBook(Path("missing.txt"), Path("out.txt"), Options(BookFormat::kUtf8));
  EXPECT_EQ(result.failure, FormatFailure::kRead);

  ASSERT_EQ(mkfifo((folder_.Native() / "pipe").c_str(), 0600), 0);
  result = ConvertBook(Path("pipe"), Path("out.txt"), Options(BookFormat::kUtf8));  // no hang
  EXPECT_EQ(result.failure, FormatFailure::kRead);
  ExpectEntries({"book.txt", "folder.epub", "pipe"});
}

TEST_F(BookFormats, FinishingADownloadAsServedRenamesThePart) {
  const std::string served = GappedBook();
  // An earlier book.txt exists, and the finished part replaces it.
  folder_.Write("book.txt.part", served);
  folder_.Write("book.txt", "an earlier save");
  const FormatResult result =
      FinishBook(Path("book.txt.part"), Path("book.txt"), Options(BookFormat::kAsServed));
  ASSERT_TRUE(result.Done()) << result.detail;
  EXPECT_EQ(TestFolder::Read(folder_.Native() / "book.txt"), served);
  EXPECT_EQ(result.bytes, served.size());
  // Chapters are reported even when the text is kept as served.
  EXPECT_EQ(result.chapters.count, 5u);
  EXPECT_EQ(result.chapters.missing, (std::vector<std::int64_t>{3}));
  ExpectEntries({"book.txt"});
}

TEST_F(BookFormats, FinishingADownloadInAFormatRemovesThePart) {
  folder_.Write("book.part", GappedBook());
  const FormatResult result =
      FinishBook(Path("book.part"), Path("book.epub"), Options(BookFormat::kEpub));
  ASSERT_TRUE(result.Done()) << result.detail;
  EXPECT_EQ(result.chapters.duplicated, (std::vector<std::int64_t>{4}));
  EXPECT_EQ(std::filesystem::file_size(folder_.Native() / "book.epub"), result.bytes);
  // The part is removed once the converted file is written, leaving only the epub.
  ExpectEntries({"book.epub"});
}

TEST_F(BookFormats, AFailedFinishKeepsThePartAndTheEarlierFile) {
  folder_.Write("book.part", GappedBook());
  std::filesystem::create_directory(folder_.Native() / "book.txt");
  FormatResult result = FinishBook(Path("book.part"), Path("book.txt"), Options(BookFormat::kUtf8));
  // The output is a folder, so writing fails and both the part and the folder stay.
  EXPECT_EQ(result.failure, FormatFailure::kWrite);
  // A part that is a link is not followed.
  std::filesystem::create_symlink(folder_.Native() / "book.part", folder_.Native() / "link.part");
  // The part is a symbolic link to a real part, yet reading it fails rather than following it.
  result = FinishBook(Path("link.part"), Path("other.txt"), Options(BookFormat::kAsServed));
  EXPECT_EQ(result.failure, FormatFailure::kRead);
  ExpectEntries({"book.part", "book.txt", "link.part"});
}

struct PathCase {
  const char* label;
  std::string input;
  BookFormat format;
  std::string output;
  std::string title;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

class ConvertedPaths : public ::testing::TestWithParam<PathCase> {};

// The new extension replaces only the file name's last extension, and utf8 uses ".utf8.txt". The
// title is the file name without that extension. Dots in the folder, or a leading dot as in
// ".notes", are not extensions.
TEST_P(ConvertedPaths, SitBesideTheInput) {
  const PathCase& c = GetParam();
  EXPECT_EQ(ConvertedBookPath(c.input, c.format), c.output);
  EXPECT_EQ(BookTitleFromPath(c.input), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertedPaths,
    ::testing::Values(
        PathCase{"Epub", "/books/红楼梦.txt", BookFormat::kEpub, "/books/红楼梦.epub", "红楼梦"},
        PathCase{"Utf8", "/books/红楼梦.txt", BookFormat::kUtf8, "/books/红楼梦.utf8.txt",
                 "红楼梦"},
        PathCase{"NoExtension", "books/a", BookFormat::kEpub, "books/a.epub", "a"},
        PathCase{"DotInTheFolder", "/a.b/c", BookFormat::kUtf8, "/a.b/c.utf8.txt", "c"},
        PathCase{"HiddenFile", "/books/.notes", BookFormat::kEpub, "/books/.notes.epub", ".notes"},
        PathCase{"TwoExtensions", "x.tar.txt", BookFormat::kEpub, "x.tar.epub", "x.tar"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SaveSettings, FormatAndScriptLiveInTheirOwnSection) {
  TestFolder folder;
  const std::string file = folder.Text() + "To configure.ini";
  folder.Write("To configure.ini", "[Catalog]\r\nCatalog=D:\\books\\\r\n");
  // The save settings file is set here and cleared at the end, so later tests do not read or write
  // this folder's file.
  SetSaveDirectorySettingsFile(file);
  // With no [Save] section, the stored values fall back to kAsServed and kKeep.
  EXPECT_EQ(StoredSaveFormat(), BookFormat::kAsServed);
  EXPECT_EQ(StoredSaveScript(), BookScript::kKeep);
  ASSERT_TRUE(StoreSaveFormat(BookFormat::kEpub));
  ASSERT_TRUE(StoreSaveScript(BookScript::kTraditional));
  EXPECT_EQ(StoredSaveFormat(), BookFormat::kEpub);
  EXPECT_EQ(StoredSaveScript(), BookScript::kTraditional);
  // The [Save] section is appended after the existing text, using its \r\n line ends and lowercase
  // values.
  EXPECT_EQ(TestFolder::Read(file),
            "[Catalog]\r\nCatalog=D:\\books\\\r\n[Save]\r\nFormat=epub\r\nScript=traditional\r\n");

  // Section and key names match in any letter case, spaces around "=" are ignored, and "UTF8" is
  // accepted. An unknown script name gives kKeep.
  folder.Write("To configure.ini", "[save]\nformat = UTF8\nScript=cyrillic\n");
  EXPECT_EQ(StoredSaveFormat(), BookFormat::kUtf8);
  EXPECT_EQ(StoredSaveScript(), BookScript::kKeep);
  SetSaveDirectorySettingsFile("");
}

}  // namespace
