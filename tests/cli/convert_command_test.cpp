// novelfetch convert, run as the real program: the file it writes beside the book or where
// --out says, what it prints (plain and --json), the input never replaced, a link at the
// output never written through, and the bytes that are no character reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_catalogue.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_folder.h"
#include "text/bytes.h"

namespace {

namespace fs = std::filesystem;

// The demo book of that name as the site serves it (GB18030).
std::string ServedBook(std::u8string_view name) {
  // Matches by UTF-8 name and returns the bytes exactly as the site would send them, so each test
  // starts from a real GB18030 book.
  for (const DemoBook& book : DemoCatalogue()) {
    if (book.name == U8(name)) return std::string(BytesView(DemoBookBytes(book)));
  }
  // ADD_FAILURE marks the test failed but lets it go on, so the empty book then fails the later
  // checks too.
  ADD_FAILURE() << "no demo book " << U8(name);
  return {};
}

class ConvertCommand : public ::testing::Test {
 protected:
  // Names are given as UTF-8 so that paths with Chinese characters match what the program prints.
  std::string Path(std::u8string_view name) const { return (folder_.Native() / U8(name)).string(); }

  TestFolder folder_;
};

TEST_F(ConvertCommand, WritesAnEpubBesideTheBookAndPrintsTheChapters) {
  const std::string served = ServedBook(u8"聊斋志异");
  folder_.Write(U8(u8"聊斋志异.txt"), served);
  const ProgramRun run = RunNovelfetch({"convert", Path(u8"聊斋志异.txt"), "--format", "epub"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Without --out the .txt suffix is replaced by .epub in the same folder. The path line comes
  // first, then the chapter summary.
  EXPECT_EQ(run.out, Path(u8"聊斋志异.epub") + "\n5 chapters; missing 3; repeated 4\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(TestFolder::Read(Path(u8"聊斋志异.txt")), served);
  const std::string epub = TestFolder::Read(Path(u8"聊斋志异.epub"));
  // A ZIP local file header is 30 bytes, so the first entry's name starts at offset 30. An EPUB
  // must begin with the uncompressed entry mimetype, which gives the 8-byte name followed by its
  // 20-byte content, 28 bytes in all.
  EXPECT_EQ(epub.substr(30, 28), "mimetypeapplication/epub+zip");
}

TEST_F(ConvertCommand, JsonNamesThePathSizeFormatAndChapters) {
  folder_.Write("book.txt", ServedBook(u8"南汉刘䶮传"));
  const ProgramRun run =
      RunNovelfetch({"convert", Path(u8"book.txt"), "--format", "utf8", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  // With the utf8 format the default name adds .utf8 before .txt, so book.txt becomes
  // book.utf8.txt.
  const std::string written = TestFolder::Read(Path(u8"book.utf8.txt"));
  EXPECT_NE(written.find(U8(u8"刘䶮的“䶮”")), std::string::npos);
  // U+20000 lies beyond the Basic Multilingual Plane, so this checks that a four-byte GB18030
  // sequence was decoded.
  EXPECT_NE(written.find(U8(u8"“𠀀”")), std::string::npos);
  // The bytes field must equal the size of the written file, and the empty missing and duplicated
  // arrays say this book has no gaps or repeats.
  EXPECT_EQ(run.out, "{\"path\": \"" + Path(u8"book.utf8.txt") +
                         "\", \"bytes\": " + std::to_string(written.size()) +
                         ", \"format\": \"utf8\", \"chapters\": {\"count\": 2, \"missing\": [], "
                         "\"duplicated\": []}}\n");
}

TEST_F(ConvertCommand, OutTitleAuthorAndScript) {
  folder_.Write("book.txt", ServedBook(u8"聊斋志异"));
  fs::create_directory(folder_.Native() / "out");
  const ProgramRun run = RunNovelfetch({"convert", Path(u8"book.txt"), "--format", "epub", "--out",
                                        Path(u8"out/聊齋.epub"), "--title", U8(u8"聊齋誌異"),
                                        "--author", "P. Songling", "--script", "traditional"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with(Path(u8"out/聊齋.epub") + "\n")) << run.out;
  EXPECT_TRUE(fs::is_regular_file(Path(u8"out/聊齋.epub")));
  // With --out given, nothing is written beside the book.
  EXPECT_FALSE(fs::exists(Path(u8"book.epub")));
}

TEST_F(ConvertCommand, NeverReplacesTheBookItself) {
  const std::string served = ServedBook(u8"聊斋志异");
  folder_.Write("book.epub", served);  // text under an EPUB's name: its EPUB would be itself
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"convert", Path(u8"book.epub"), "--format", "epub"},
        {"convert", Path(u8"book.epub"), "--format", "utf8", "--out", Path(u8"book.epub")}}) {
    const ProgramRun run = RunNovelfetch(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would replace the book itself"), std::string::npos) << run.err;
  }
  EXPECT_EQ(TestFolder::Read(Path(u8"book.epub")), served);
  // The folder still holds only the book, so a refused conversion leaves no partial or temporary
  // file behind.
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"book.epub"}));
}

TEST_F(ConvertCommand, ALinkPlantedAtTheOutputIsReplacedNotFollowed) {
  folder_.Write("book.txt", ServedBook(u8"聊斋志异"));
  folder_.Write("victim", "keep me");
  fs::create_symlink(folder_.Native() / "victim", Path(u8"book.utf8.txt"));
  const ProgramRun run = RunNovelfetch({"convert", Path(u8"book.txt"), "--format", "utf8"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The link's target is untouched and a regular file now stands at the output path, so the
  // program replaced the link instead of writing through it.
  EXPECT_EQ(TestFolder::Read(Path(u8"victim")), "keep me");
  EXPECT_FALSE(fs::is_symlink(Path(u8"book.utf8.txt")));
  EXPECT_NE(TestFolder::Read(Path(u8"book.utf8.txt")).find(U8(u8"第四章")), std::string::npos);
}

TEST_F(ConvertCommand, BytesThatAreNoCharacterAreReported) {
  folder_.Write("book.txt", "第一章\r\n\x80\x80坏\xFF\r\n");
  const ProgramRun run = RunNovelfetch({"convert", Path(u8"book.txt"), "--format", "utf8"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The count is of bytes, not runs: the two 0x80 and the 0xFF make 3, and the job still succeeds.
  EXPECT_EQ(run.err, "novelfetch: warning: 3 bytes of " + Path(u8"book.txt") +
                         " did not decode as GB18030; each run of them is U+FFFD in the output\n");
  EXPECT_EQ(TestFolder::Read(Path(u8"book.utf8.txt")), U8(u8"第一章\r\n\uFFFD\uFFFD坏\uFFFD\r\n"));
}

TEST_F(ConvertCommand, AMissingBookIsAFailedJob) {
  const ProgramRun run = RunNovelfetch({"convert", Path(u8"none.txt"), "--format", "epub"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot read " + Path(u8"none.txt")), std::string::npos) << run.err;
  // A failed read leaves the folder empty, so no output file is created.
  EXPECT_TRUE(folder_.Entries().empty());
}

}  // namespace
