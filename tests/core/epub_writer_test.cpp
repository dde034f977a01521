// EPUBs: the container as readers expect it (read back with libzip), the package document,
// the table of contents and the NCX agreeing with the chapter files, the book's facts, text
// kept and escaped, long chapters cut, and epubcheck's verdict on the demo books.
#include "core/epub_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include <zip.h>

#include "core/book_format.h"
#include "demo/demo_catalogue.h"
#include "tests/support/epubcheck.h"
#include "tests/support/test_folder.h"
#include "text/code_page.h"

namespace {

// Copies the code units of a u8 literal into a std::string for comparing against archive contents.
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// An EPUB read back entry by entry.
class Archive {
 public:
  // Opens the archive read-only with libzip's consistency check. On any failure zip_ stays null
  // and Open() returns false; the error code is not kept.
  explicit Archive(const std::filesystem::path& path) {
    int error = 0;
    zip_.reset(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  }
  bool Open() const { return zip_ != nullptr; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip_.get(), 0); ++i) {
      names.emplace_back(zip_get_name(zip_.get(), static_cast<zip_uint64_t>(i), 0));
    }
    return names;
  }

  // Takes the entry's size from zip_stat and reads exactly that many bytes. A missing or short
  // entry yields a marker string instead of failing, so a mismatch shows which entry was at fault.
  std::string Read(const std::string& name) const {
    zip_stat_t stat;
    if (zip_stat(zip_.get(), name.c_str(), 0, &stat) != 0) return "(missing " + name + ")";
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(zip_.get(), name.c_str(), 0),
                                                            zip_fclose);
    std::string bytes(stat.size, '\0');
    if (!file ||
        zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      return "(unreadable " + name + ")";
    }
    return bytes;
  }

  zip_uint16_t Method(const std::string& name) const {
    zip_stat_t stat;
    zip_stat(zip_.get(), name.c_str(), 0, &stat);
    return stat.comp_method;
  }

 private:
  // zip_discard closes the archive without writing anything back.
  struct Discard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
  };
  std::unique_ptr<zip_t, Discard> zip_;
};

// Every first group of `pattern` in `text`, in order.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex regex(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), regex);
       it != std::sregex_iterator(); ++it) {
    // Group 1 of each match, so every pattern passed in needs a capture group.
    found.push_back((*it)[1]);
  }
  return found;
}

// A fixed instant, so the modified date and the archive bytes come out the same on every run.
std::chrono::system_clock::time_point FixedTime() {
  using namespace std::chrono;
  return sys_days{year{2024} / 5 / 6} + hours{7} + minutes{8} + seconds{9};
}

// An unknown name records a failure but returns an empty book, so the test goes on and reports
// further mismatches.
DemoBook DemoBookNamed(std::u8string_view name) {
  for (const DemoBook& book : DemoCatalogue()) {
    if (book.name == U8(name)) return book;
  }
  ADD_FAILURE() << "no demo book " << U8(name);
  return {};
}

// The book's address; its identifier is derived from it.
constexpr std::string_view kAddress = "http://txt.novel.test/d/file/p/txt/2018/a.txt";

// The demo book written into `folder` as served, then converted to `name`.
std::filesystem::path DemoEpub(const TestFolder& folder, const DemoBook& book,
                               const std::string& name) {
  // The served bytes are written to a file and converted with the book's facts in GBK and the
  // fixed clock. The path is returned even if conversion failed; that failure is reported by the
  // EXPECT.
  const Bytes bytes = DemoBookBytes(book);
  const std::filesystem::path served = folder.Write("served.txt", BytesView(bytes));
  BookFormatOptions options;
  options.format = BookFormat::kEpub;
  options.book = {Utf8ToGbk(book.name), Utf8ToGbk(book.author), Utf8ToGbk(book.intro),
                  std::string(kAddress)};
  options.clock = FixedTime;
  const FormatResult result =
      ConvertBook(served.string(), (folder.Native() / name).string(), options);
  EXPECT_TRUE(result.Done()) << result.detail;
  return folder.Native() / name;
}

// The identifier is a urn:uuid built from the address alone, so one address always gives one
// identifier; an empty address still gets one.
TEST(BookIdentifier, IsTheNameBasedUuidOfTheAddress) {
  EXPECT_EQ(BookIdentifier(kAddress), "urn:uuid:6f4ffe3a-cfdd-57ab-b1dd-bd5d951315ee");
  EXPECT_EQ(BookIdentifier(""), "urn:uuid:1b4db7eb-4057-5ddf-91e0-36dec72071f5");
}

TEST(Epub, ContainerPackageContentsAndNcxAgree) {
  TestFolder folder;
  const DemoBook book = DemoBookNamed(u8"南汉刘䶮传");
  const Archive epub(DemoEpub(folder, book, "book.epub"));
  ASSERT_TRUE(epub.Open());

  const std::vector<std::string> names = epub.Names();
  ASSERT_FALSE(names.empty());
  // The container rules require mimetype to be the first entry, stored uncompressed and holding
  // exactly this text.
  EXPECT_EQ(names[0], "mimetype");
  EXPECT_EQ(epub.Method("mimetype"), ZIP_CM_STORE);
  EXPECT_EQ(epub.Read("mimetype"), "application/epub+zip");
  EXPECT_NE(epub.Read("META-INF/container.xml").find("full-path=\"OEBPS/content.opf\""),
            std::string::npos);

  // The manifest names every file of the book but itself, and nothing else.
  const std::string opf = epub.Read("OEBPS/content.opf");
  std::set<std::string> files;
  for (const std::string& name : names) {
    // Cutting the "OEBPS/" prefix makes archive names comparable with the manifest's relative
    // hrefs.
    if (name.starts_with("OEBPS/") && name != "OEBPS/content.opf") files.insert(name.substr(6));
  }
  const std::vector<std::string> manifest = All(opf, "<item id=\"[^\"]+\" href=\"([^\"]+)\"");
  EXPECT_EQ(std::set<std::string>(manifest.begin(), manifest.end()), files);
  // The size check catches a file listed twice, which the set comparison alone would hide.
  EXPECT_EQ(manifest.size(), files.size());

  // The title block before the first heading, then one chapter file per heading, in reading
  // order, listed by the NCX and the navigation page.
  const std::vector<std::string> headings = DemoChapterHeadings(book);
  // Two headings give three spine files: c1 holds the title block, and c2 and c3 hold the
  // chapters.
  ASSERT_EQ(headings.size(), 2u);
  const std::vector<std::string> contents = {book.name, headings[0], headings[1]};
  EXPECT_EQ(All(opf, "<itemref idref=\"([^\"]+)\"/>"),
            (std::vector<std::string>{"c1", "c2", "c3"}));
  const std::string ncx = epub.Read("OEBPS/toc.ncx");
  EXPECT_EQ(All(ncx, "<navLabel><text>([^<]*)</text>"), contents);
  EXPECT_EQ(All(ncx, "<content src=\"([^\"]+)\"/>"),
            (std::vector<std::string>{"c1.xhtml", "c2.xhtml", "c3.xhtml"}));
  EXPECT_EQ(All(ncx, "playOrder=\"([0-9]+)\""), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(All(epub.Read("OEBPS/nav.xhtml"), "<li><a href=\"[^\"]+\">([^<]*)</a></li>"), contents);
  EXPECT_NE(epub.Read("OEBPS/c1.xhtml").find("<p>" + U8(u8"作者：") + book.author + "</p>"),
            std::string::npos);
  EXPECT_NE(opf.find("<spine toc=\"ncx\">"), std::string::npos);
  EXPECT_NE(opf.find("properties=\"nav\""), std::string::npos);

  // The book's facts.
  const std::string identifier = BookIdentifier(kAddress);
  EXPECT_NE(opf.find("<dc:identifier id=\"book-id\">" + identifier + "</dc:identifier>"),
            std::string::npos);
  EXPECT_NE(ncx.find("<meta name=\"dtb:uid\" content=\"" + identifier + "\"/>"), std::string::npos);
  EXPECT_NE(opf.find("<dc:title>" + book.name + "</dc:title>"), std::string::npos);
  EXPECT_NE(opf.find("<dc:creator>" + book.author + "</dc:creator>"), std::string::npos);
  EXPECT_NE(opf.find("<dc:description>" + book.intro + "</dc:description>"), std::string::npos);
  EXPECT_NE(opf.find("<dc:language>zh</dc:language>"), std::string::npos);
  EXPECT_NE(opf.find("<meta property=\"dcterms:modified\">2024-05-06T07:08:09Z</meta>"),
            std::string::npos);

  // Characters GBK lacks arrive as they were.
  const std::string second = epub.Read("OEBPS/c3.xhtml");
  EXPECT_NE(second.find("<h2>" + headings[1] + "</h2>"), std::string::npos);
  // These characters are outside GBK, yet they must come through from the served bytes unchanged.
  EXPECT_NE(second.find(U8(u8"“𠀀”")), std::string::npos);
  EXPECT_NE(epub.Read("OEBPS/c2.xhtml").find(U8(u8"这就是“䶮”。")), std::string::npos);
}

// Two conversions of the same book with the same clock must give byte-identical files, so nothing
// in the output may vary from run to run.
TEST(Epub, TheSameBookAndClockGiveTheSameBytes) {
  TestFolder folder;
  const DemoBook book = DemoBookNamed(u8"聊斋志异");
  const std::string first = TestFolder::Read(DemoEpub(folder, book, "first.epub"));
  const std::string second = TestFolder::Read(DemoEpub(folder, book, "second.epub"));
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

// The writer on its own: a foreword, markup in the text, a chapter long enough to be cut.
std::filesystem::path WrittenBook(const TestFolder& folder, const std::vector<std::string>& lines,
                                  std::string title = "T") {
  // Lines starting with "#" begin a chapter titled by the rest of the line; every other line is
  // added as text. The writer gets the title, empty author and intro, the identifier of "x",
  // language "zh" and the fixed time.
  const std::filesystem::path work = folder.Native() / "work";
  std::filesystem::create_directory(work);
  EpubWriter writer(work, {std::move(title), "", "", BookIdentifier("x"), "zh", FixedTime()});
  for (const std::string& line : lines) {
    if (line.starts_with("#")) {
      writer.BeginChapter(line.substr(1));
    } else {
      writer.AddText(line, true, true);
    }
  }
  std::string failure;
  int error = 0;
  EXPECT_TRUE(writer.Finish(work / "book.epub", &failure, &error)) << failure;
  return work / "book.epub";
}

// The blank lines "  " and "\t" are dropped, and "Author: A & B" comes before any heading, so it
// lands in c1 under the title. The title, headings and text all have & < > escaped.
TEST(EpubWriter, TextBeforeTheFirstHeadingIsASectionUnderTheTitle) {
  TestFolder folder;
  const Archive epub(WrittenBook(
      folder, {"  ", "Author: A & B", "#One <1>", "a<b>&c\x01\xC2\x85", "\t", "#Two"}, "T&T"));
  ASSERT_TRUE(epub.Open());
  EXPECT_EQ(All(epub.Read("OEBPS/toc.ncx"), "<navLabel><text>([^<]*)</text>"),
            (std::vector<std::string>{"T&amp;T", "One &lt;1&gt;", "Two"}));
  const std::string foreword = epub.Read("OEBPS/c1.xhtml");
  EXPECT_NE(foreword.find("<h1>T&amp;T</h1>\n<p>Author: A &amp; B</p>\n</body>"),
            std::string::npos);
  // Markup is escaped; controls XML forbids become U+FFFD; blank lines are left out.
  EXPECT_NE(epub.Read("OEBPS/c2.xhtml")
                .find("<h2>One &lt;1&gt;</h2>\n<p>a&lt;b&gt;&amp;c" + U8(u8"\uFFFD\uFFFD") +
                      "</p>\n</body>"),
            std::string::npos);
  EXPECT_NE(epub.Read("OEBPS/c3.xhtml").find("<h2>Two</h2>\n</body>"), std::string::npos);
}

// Lines that are only blanks before the first heading make no title section, so the spine starts
// straight at the chapter.
TEST(EpubWriter, BlankLinesBeforeTheFirstHeadingMakeNoSection) {
  TestFolder folder;
  const Archive epub(WrittenBook(folder, {"", U8(u8"　　"), "#One", "text"}));
  EXPECT_EQ(All(epub.Read("OEBPS/content.opf"), "<itemref idref=\"([^\"]+)\"/>"),
            (std::vector<std::string>{"c1"}));
}

// With no lines at all, the title page is still written as c1.
TEST(EpubWriter, ABookWithoutTextStillHasItsTitlePage) {
  TestFolder folder;
  const Archive epub(WrittenBook(folder, {}));
  EXPECT_NE(epub.Read("OEBPS/c1.xhtml").find("<h1>T</h1>"), std::string::npos);
}

// Just over twice kEpubSectionSplitBytes of text in one chapter spills into c2 and c3. Only c1 and
// c4 start chapters, so only they appear in the navigation page. A continuation file still carries
// its chapter's title.
TEST(EpubWriter, ALongChapterGoesOnInFilesOutsideTheTableOfContents) {
  TestFolder folder;
  std::vector<std::string> lines = {"#Long"};
  const std::string line(1000, 'x');
  for (std::size_t bytes = 0; bytes < 2 * kEpubSectionSplitBytes + 5000; bytes += line.size()) {
    lines.push_back(line);
  }
  lines.push_back("#Short");
  const Archive epub(WrittenBook(folder, lines));
  EXPECT_EQ(All(epub.Read("OEBPS/content.opf"), "<itemref idref=\"([^\"]+)\"/>"),
            (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
  EXPECT_EQ(All(epub.Read("OEBPS/nav.xhtml"), "<a href=\"([^\"]+)\">"),
            (std::vector<std::string>{"c1.xhtml", "c4.xhtml"}));
  EXPECT_NE(epub.Read("OEBPS/c2.xhtml").find("<title>Long</title>"), std::string::npos);
}

// epubcheck, the reference checker, finds no error in the EPUB of a book with characters GBK
// lacks followed by one whose numbering has a gap and a repeat. One file for both: each check
// is mostly a JVM starting up. CI installs it (scripts/setup).
TEST(Epubcheck, FindsNoErrorInTheDemoBooks) {
  // The test is skipped rather than failed where epubcheck cannot run.
  if (!EpubcheckInstalled()) {
    GTEST_SKIP() << "epubcheck is not installed (java and " << kEpubcheckJar
                 << "; scripts/setup installs them)";
  }
  TestFolder folder;
  const DemoBook& rare = DemoBookNamed(u8"南汉刘䶮传");
  const Bytes first = DemoBookBytes(rare);
  const Bytes second = DemoBookBytes(DemoBookNamed(u8"聊斋志异"));
  // Both books are joined into one served file and converted under the first book's facts, so one
  // epubcheck run covers both cases.
  const std::filesystem::path served =
      folder.Write("served.txt", std::string(BytesView(first)) + std::string(BytesView(second)));
  BookFormatOptions options;
  options.format = BookFormat::kEpub;
  options.book = {Utf8ToGbk(rare.name), Utf8ToGbk(rare.author), Utf8ToGbk(rare.intro),
                  std::string(kAddress)};
  const std::filesystem::path epub = folder.Native() / "check.epub";
  const FormatResult result = ConvertBook(served.string(), epub.string(), options);
  ASSERT_TRUE(result.Done()) << result.detail;
  EXPECT_EQ(result.chapters.count, 7u);  // 2 and 5, the second book's gap and repeat kept
  const EpubcheckVerdict verdict = RunEpubcheck(epub);
  // On failure epubcheck's own output is printed.
  EXPECT_TRUE(verdict.passed) << verdict.output;
}

}  // namespace
