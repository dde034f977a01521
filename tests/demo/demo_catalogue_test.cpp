// The demo site's content without a server: the catalogue, the generated book, the search
// page generator and the form reader, as benchmarks and the server use them.
#include "demo/demo_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/builtin_profile.h"
#include "demo/demo_pages.h"
#include "demo/gb18030.h"
#include "demo/generated_book.h"
#include "demo/page_stream.h"
#include "demo/percent_decode.h"
#include "demo/search_form.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_find.h"

namespace {

// "䶮" (U+4DAE) and "𠀀" (U+20000): no code page 936 form, so they cannot be literals here.
constexpr std::string_view kYanUtf8 = "\xE4\xB6\xAE";
// Two bytes here and four in kU20000Gb18030: GB18030's two forms for characters that code page 936
// cannot hold.
constexpr std::string_view kYanGb18030 = "\xFE\x9F";
constexpr std::string_view kU20000Utf8 = "\xF0\xA0\x80\x80";
constexpr std::string_view kU20000Gb18030 = "\x95\x32\x82\x36";
// A book name in UTF-8 whose fourth character is the three bytes of kYanUtf8.
constexpr const char* kYanBookUtf8 = "\xE5\x8D\x97\xE6\xB1\x89\xE5\x88\x98\xE4\xB6\xAE\xE4\xBC\xA0";

// The tests' literals are code page 936; the catalogue speaks UTF-8.
std::string Gbk(const std::string& utf8) { return Utf8ToGbk(utf8); }
// Both helpers convert through code page 936, so a character it lacks does not survive the round
// trip.
std::string Utf8(std::string_view gbk) { return GbkToUtf8(gbk); }

size_t CountOf(std::string_view text, std::string_view piece) {
  size_t count = 0;
  // The count does not overlap: each search resumes after the previous match, so "aa" is found
  // twice in "aaaa", not three times.
  for (size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

const DemoBook& BookNamed(const std::vector<DemoBook>& books, std::string_view nameUtf8) {
  auto found = std::find_if(books.begin(), books.end(),
                            [&](const DemoBook& book) { return book.name == nameUtf8; });
  EXPECT_NE(found, books.end()) << nameUtf8;
  return *found;
}

// Rows as the tool cuts them: tags removed, then the result pattern over the decoded page.
std::vector<std::vector<std::string>> ResultRows(const std::string& utf8Page) {
  // Highlight tags are removed before the pattern runs, because a wrapped keyword would break the
  // columns the pattern expects.
  const std::string page = TextReplaceAll(TextReplaceAll(Gbk(utf8Page), "<em>", ""), "</em>", "");
  RegexObject regex;
  // With no match the loop below runs zero times, so the result is an empty list.
  regex.Search(kResultPattern, page);
  std::vector<std::vector<std::string>> rows;
  for (int match = 1; match <= regex.MatchCount(); ++match) {
    std::vector<std::string> row;
    for (int group = 1; group <= kResultColumns; ++group) {
      row.push_back(regex.SubmatchText(match, group));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(DemoCatalogue, HoldsAboutADozenBooksWithTheNamesTheToolMustCopeWith) {
  const std::vector<DemoBook> books = DemoCatalogue();
  EXPECT_GE(books.size(), 10u);
  EXPECT_LE(books.size(), 15u);
  auto ascii = [](const DemoBook& b) {
    // A name is ASCII when no byte has its high bit set; exactly one book has such a name.
    return std::none_of(b.name.begin(), b.name.end(), [](char c) { return c & 0x80; });
  };
  EXPECT_EQ(std::count_if(books.begin(), books.end(), ascii), 1);
  // One name holds "䶮" (U+4DAE, UTF-8 E4 B6 AE), which code page 936 cannot hold; as a text
  // it comes back whole, as every name does.
  EXPECT_EQ(std::count_if(books.begin(), books.end(),
                          [](const DemoBook& b) { return b.name.find(kYanUtf8) != b.name.npos; }),
            1);
  for (const DemoBook& book : books) EXPECT_EQ(Utf8(Gbk(book.name)), book.name);
  EXPECT_EQ(
      std::count_if(books.begin(), books.end(), [](const DemoBook& b) { return b.generated; }), 1);
  // One link spells its name in other letter case, but is the same name ignoring it.
  const auto differs = std::find_if(books.begin(), books.end(),
                                    [](const DemoBook& b) { return b.linkName != b.name; });
  ASSERT_NE(differs, books.end());
  // Finding the name inside linkName with the flag set gives position 1, and the sizes are equal,
  // so the two differ only in letter case.
  EXPECT_EQ(TextFind(differs->linkName, differs->name, 1, true), 1);
  EXPECT_EQ(differs->linkName.size(), differs->name.size());
}

TEST(DemoCatalogue, IdsAreUniqueAndEveryFileIsGb18030WithCrLf) {
  std::set<std::string> ids;
  for (const DemoBook& book : DemoCatalogue()) {
    // Page and download ids share one set, so an id may not repeat even between the two kinds.
    EXPECT_TRUE(ids.insert(book.pageId).second) << book.pageId;
    EXPECT_TRUE(ids.insert(book.downloadId).second) << book.downloadId;
    EXPECT_EQ(DemoBookYear(book).size(), 4u) << book.date;
    // The generated book has no stored content; its bytes come from AppendGeneratedBytes, so its
    // size and line breaks are checked elsewhere.
    if (book.generated) continue;
    EXPECT_EQ(book.size, book.content.size());
    // Equal counts mean every LF is the end of a CRLF pair.
    EXPECT_EQ(CountOf(book.content, "\n"), CountOf(book.content, "\r\n")) << book.name;
    EXPECT_GT(book.content.size(), 400u) << book.name;  // a few hundred characters
  }
  // The file opens with the title line, the author line, a blank line, and the first heading, each
  // ending in CRLF.
  const std::string head = "《红楼梦》\r\n作者：曹雪芹\r\n\r\n第一回　顽石偶落繁华地\r\n\xA1\xA1";
  const Bytes file = DemoBookBytes(BookNamed(DemoCatalogue(), Utf8("红楼梦")));
  EXPECT_EQ(std::string(BytesView(file)).substr(0, head.size()), head);
}

TEST(DemoCatalogue, CharactersBeyondCodePage936AreWrittenInGb18030) {
  const std::vector<DemoBook> books = DemoCatalogue();
  const DemoBook& book = BookNamed(books, kYanBookUtf8);
  const std::string file(BytesView(DemoBookBytes(book)));
  // In the title block and in the text, as GB18030's two- and four-byte forms.
  EXPECT_GE(CountOf(file, kYanGb18030), 3u);
  EXPECT_EQ(CountOf(file, kU20000Gb18030), 1u);
  // No '?' in the file means no character was replaced while encoding.
  EXPECT_EQ(file.find('?'), std::string::npos);
  const std::string utf8 = Gb18030ToUtf8(file);
  // Once decoded, the file starts with the name in title brackets, followed by CRLF.
  EXPECT_EQ(utf8.rfind("\xE3\x80\x8A" + std::string(kYanBookUtf8) + "\xE3\x80\x8B\r\n", 0),
            0u);  // 《》
  // Each two-byte form decodes to exactly one character, so the counts match.
  EXPECT_EQ(CountOf(utf8, kYanUtf8), CountOf(file, kYanGb18030));
  EXPECT_EQ(CountOf(utf8, kU20000Utf8), 1u);
  // Every other book is the same bytes in code page 936 and in GB18030.
  for (const DemoBook& other : books) {
    if (other.generated || &other == &book) continue;
    const std::string bytes(BytesView(DemoBookBytes(other)));
    // For every other book, a round trip through UTF-8 into code page 936 gives the same bytes
    // back, so only this book needs GB18030's extra forms.
    EXPECT_EQ(Utf8ToGbk(Gb18030ToUtf8(bytes)), bytes) << other.name;
  }
}

// A book's chapters: the headings as a converter should find them, and their numbers.
struct ChapterCase {
  const char* label;
  std::string name;  // code page 936
  std::vector<std::string> headings;
  // Only headings that carry a number add to numbers. ShuiHuZhuan has three headings but numbers
  // {1, 2}, because its prologue heading has none.
  std::vector<int> numbers;
};

void PrintTo(const ChapterCase& c, std::ostream* out) { *out << c.label; }

class BookChapters : public ::testing::TestWithParam<ChapterCase> {};

TEST_P(BookChapters, HeadingsAreLinesOfTheirOwnWithTheirNumbers) {
  const ChapterCase& c = GetParam();
  const std::vector<DemoBook> books = DemoCatalogue();
  const DemoBook& book = BookNamed(books, Utf8(c.name));
  std::vector<std::string> expected;
  for (const std::string& heading : c.headings) expected.push_back(Utf8(heading));
  EXPECT_EQ(DemoChapterHeadings(book), expected);
  EXPECT_EQ(DemoChapterNumbers(book), c.numbers);
  // Each heading is a whole line of the file, in the order given, and no "#" mark is left.
  const std::string file = Gb18030ToUtf8(BytesView(DemoBookBytes(book)));
  size_t from = 0;
  for (const std::string& heading : expected) {
    // A heading with CRLF on both sides is a whole line. Starting each search after the previous
    // heading makes the order matter.
    const size_t at = file.find("\r\n" + heading + "\r\n", from);
    ASSERT_NE(at, std::string::npos) << heading;
    from = at + heading.size();
  }
  // No '#' may be left anywhere in the decoded file.
  EXPECT_EQ(file.find('#'), std::string::npos);
}

// LiaoZhaiGapAndRepeat keeps its missing 3 and its doubled 4: the numbers follow the headings as
// written, not a running count.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, BookChapters,
    ::testing::Values(
        ChapterCase{
            "HongLouMeng", "红楼梦", {"第一回　顽石偶落繁华地", "第二回　盛宴散尽各西东"}, {1, 2}},
        ChapterCase{"SanGuoYanYi",
                    "三国演义",
                    {"第1章 桃园结义", "第2章 三顾茅庐", "第3章 秋风五丈原"},
                    {1, 2, 3}},
        ChapterCase{"ShuiHuZhuan",
                    "水浒传",
                    {"楔子　误走妖魔", "第一回　景阳冈上打虎", "第二回　招安之后"},
                    {1, 2}},
        ChapterCase{
            "RuLinWaiShi", "儒林外史", {"序章", "第一章　卖字画的人", "第二章　一条长街"}, {1, 2}},
        ChapterCase{"LiaoZhaiGapAndRepeat",
                    "聊斋志异",
                    {"第一章　窗外人", "第二章　狐与官", "第四章　风吹窗纸", "第四章　传闻与寄托",
                     "第五章　路边茶摊"},
                    {1, 2, 4, 4, 5}},
        ChapterCase{
            "JingHuaYuan", "镜花缘", {"引子", "第一章　君子国", "第二章　老舵工", "尾声"}, {1, 2}},
        ChapterCase{"LaoCanYouJi",
                    "老残游记",
                    {"第一回 串铃郎中", "第二回 明湖说书", "第三回 河面结冰", "后记"},
                    {1, 2, 3}},
        ChapterCase{"FengShenYanYi",
                    "封神演义",
                    {"第一章　渭水钓翁", "第二章　阵前斗法", "番外　封神台"},
                    {1, 2}},
        ChapterCase{"PeachBlossomSpring",
                    "Peach Blossom Spring",
                    {"第一章 The Stream", "第二章 The Village", "第三章 The Way Back"},
                    {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DemoCatalogue, EveryRegularBookHasChaptersAndTheHostileOnesNone) {
  DemoSiteOptions options;
  options.hostileNames = true;
  // Enough generated lines for the large book to hold headings, as a regular book must.
  options.largeBookBytes = 1000 * kGeneratedLineBytes;
  for (const DemoBook& book : DemoCatalogue(options)) {
    // Books with a page id of 9000 or more are the hostile ones; they must have no headings, and
    // every other book must have at least one numbered heading.
    const bool hostile = std::stoi(book.pageId) >= 9000;
    EXPECT_EQ(DemoChapterHeadings(book).empty(), hostile) << book.name;
    if (!hostile) {
      EXPECT_GE(DemoChapterNumbers(book).size(), 1u) << book.name;
    }
  }
  // The 䶮 book's headings hold nothing code page 936 lacks; its text does.
  EXPECT_EQ(DemoChapterNumbers(BookNamed(DemoCatalogue(), kYanBookUtf8)), (std::vector<int>{1, 2}));
}

TEST(DemoCatalogue, HostileNamesOnlyWhenAskedFor) {
  DemoSiteOptions options;
  options.hostileNames = true;
  const std::vector<DemoBook> books = DemoCatalogue(options);
  // The hostile option adds books to the default catalogue.
  ASSERT_GT(books.size(), DemoCatalogue().size());
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "\xE9\x95\xBF";  // "长" in UTF-8
  // Names with path separators, parent-directory parts, a drive colon and wildcards, a line break,
  // a 300-byte name, and ".." alone; each is found by its exact name and yields exactly its
  // declared size in bytes.
  for (const std::string& name :
       {std::string("../../evil"), std::string("..\\..\\evil"), std::string("/etc/passwd"),
        std::string("a:b*c?"), std::string("evil\r\nname"), longName, std::string("..")}) {
    const DemoBook& book = BookNamed(books, name);
    EXPECT_EQ(DemoBookBytes(book).size(), book.size);
  }
  // 100 three-byte characters make 300 bytes.
  EXPECT_EQ(longName.size(), 300u);
}

TEST(DemoCatalogue, FilePathIsTheYearAndTheEncodedUtf8Name) {
  const std::vector<DemoBook> books = DemoCatalogue();
  const DemoBook& book = BookNamed(books, Utf8("红楼梦"));
  // The year comes from the book's date, and the name is percent-encoded UTF-8 with upper-case hex
  // digits.
  EXPECT_EQ(DemoBookFilePath(book), "/d/file/p/txt/2016/%E7%BA%A2%E6%A5%BC%E6%A2%A6.txt");
}

TEST(DemoCatalogue, SizeTextInKilobytesOrMegabytes) {
  // Bytes divided by 1024 with two decimals: 512 gives 0.50 KB. One byte short of 1 MiB stays in
  // KB even though it rounds to 1024.00.
  EXPECT_EQ(DemoSizeText(512), "0.50 KB");
  EXPECT_EQ(DemoSizeText(1024 * 1024 - 1), "1024.00 KB");
  EXPECT_EQ(DemoSizeText(20ull * 1024 * 1024), "20.00 MB");
}

TEST(GeneratedBook, SameBytesForAnyRangeInWholeGbkLines) {
  constexpr std::uint64_t kTotal = 64 * kGeneratedLineBytes;
  std::string whole;
  AppendGeneratedBytes(0, kTotal, kTotal, whole);
  ASSERT_EQ(whole.size(), kTotal);
  std::string pieces;
  // 37-byte pieces cut lines and characters at arbitrary points. The last piece asks past the
  // total and must stop there, so the joined pieces equal the whole.
  for (std::uint64_t at = 0; at < kTotal; at += 37) AppendGeneratedBytes(at, 37, kTotal, pieces);
  EXPECT_EQ(pieces, whole);
  for (std::uint64_t line = 0; line < 64; ++line) {
    // Every line ends in CRLF exactly at its fixed length.
    EXPECT_EQ(whole.substr(line * kGeneratedLineBytes + kGeneratedLineBytes - 2, 2), "\r\n");
  }
  // Every character is one code page 936 holds: the round trip gives the same bytes.
  EXPECT_EQ(Utf8ToGbk(GbkToUtf8(whole)), whole);
  // No '?' after decoding means every byte sequence was a valid character.
  EXPECT_EQ(GbkToUtf8(whole).find('?'), std::string::npos);
  std::string past;
  // A range running past the total returns only the last three bytes.
  AppendGeneratedBytes(kTotal - 3, 100, kTotal, past);
  EXPECT_EQ(past, whole.substr(kTotal - 3));
}

TEST(GeneratedBook, ChaptersStartAtASteadyIntervalWithNumberedHeadings) {
  // Three full chapter slots plus seven lines; the partial slot still begins with a heading, which
  // gives four headings.
  constexpr std::uint64_t kSlots = 3 * kGeneratedChapterSlots + 7;
  std::string whole;
  AppendGeneratedBytes(0, kSlots * kGeneratedLineBytes, kSlots * kGeneratedLineBytes, whole);
  // Every heading line: at the start of slot 0, 100, 200 and 300, as GeneratedChapterHeading
  // writes it; no other line starts with "第".
  std::vector<std::string> headings;
  for (size_t at = 0; at < whole.size();) {
    const size_t end = whole.find("\r\n", at);
    const std::string line = whole.substr(at, end - at);
    if (line.rfind("第", 0) == 0) {
      // Headings sit only at whole multiples of a slot's size in bytes.
      EXPECT_EQ(at % (kGeneratedChapterSlots * kGeneratedLineBytes), 0u) << at;
      headings.push_back(line);
    }
    // Skips the CRLF to the start of the next line.
    at = end + 2;
  }
  ASSERT_EQ(headings.size(), 4u);
  for (size_t n = 0; n < headings.size(); ++n) {
    EXPECT_EQ(headings[n], GeneratedChapterHeading(n + 1));
    // Headings 1 to 4 use an ASCII space after "章".
    EXPECT_EQ(headings[n].rfind("第" + std::to_string(n + 1) + "章 ", 0), 0u) << headings[n];
  }
  EXPECT_EQ(GeneratedChapterHeading(12).rfind("第12章　", 0), 0u);  // even digits: full width
  EXPECT_EQ(Utf8ToGbk(GbkToUtf8(whole)), whole);
  // The count a converter should find, and the same through the catalogue.
  struct Case {
    std::uint64_t bytes;
    std::uint64_t chapters;
  };
  // One line, and exactly one slot, are one chapter each; one slot plus one whole line makes two.
  for (const Case& c : std::vector<Case>{
           {kGeneratedLineBytes, 1},
           {kGeneratedLineBytes * kGeneratedChapterSlots, 1},
           {kGeneratedLineBytes * kGeneratedChapterSlots + 79, 1},  // a short last slot is prose
           {kGeneratedLineBytes * (kGeneratedChapterSlots + 1), 2},
           {kDefaultLargeBookBytes, 2622},
           {kMaxLargeBookBytes, 268436},
       }) {
    EXPECT_EQ(GeneratedChapterCount(c.bytes), c.chapters) << c.bytes;
  }
  DemoSiteOptions options;
  options.largeBookBytes = kSlots * kGeneratedLineBytes;
  const std::vector<DemoBook> books = DemoCatalogue(options);
  const auto large = std::find_if(books.begin(), books.end(), [](auto& b) { return b.generated; });
  // The catalogue's generated book gives the same chapters as generating the bytes directly.
  EXPECT_EQ(DemoChapterNumbers(*large), (std::vector<int>{1, 2, 3, 4}));
  const std::vector<std::string> utf8Headings = DemoChapterHeadings(*large);
  ASSERT_EQ(utf8Headings.size(), 4u);
  // The fourth heading, converted back to code page 936, equals the one cut from the generated
  // bytes.
  EXPECT_EQ(Utf8ToGbk(utf8Headings[3]), headings[3]);
}

TEST(GeneratedBook, SizeFollowsTheOptionExactly) {
  // A size off a line's end gets a shorter last line that still ends in a whole character.
  for (std::uint64_t total : {80u, 81u, 82u, 83u, 84u, 1000u}) {
    DemoSiteOptions options;
    options.largeBookBytes = total;
    const auto books = DemoCatalogue(options);
    const auto large =
        std::find_if(books.begin(), books.end(), [](auto& b) { return b.generated; });
    ASSERT_NE(large, books.end());
    EXPECT_EQ(large->size, total);
    const std::string bytes(BytesView(DemoBookBytes(*large)));
    EXPECT_EQ(bytes.size(), total);
    // Even a cut-short last line ends with its line break.
    EXPECT_EQ(bytes.back(), '\n') << total;
    EXPECT_EQ(Utf8ToGbk(GbkToUtf8(bytes)), bytes) << total;
  }
  // Default options leave the large book at 20 MiB.
  EXPECT_EQ(Bounded({}).largeBookBytes, 20ull * 1024 * 1024);
}

TEST(DemoSiteOptions, BoundedKeepsEverySwitchInRange) {
  // Every field is set outside its range, some too large and some negative.
  DemoSiteOptions wild;
  wild.largeBookBytes = 1ull << 40;
  wild.emptySearchAnswers = -5;
  wild.delayMs = 1 << 30;
  wild.downloadStatus = 302;
  wild.searchResultCount = 1 << 30;
  wild.downloadBytesPerSecond = -1;
  wild.pageBytesPerSecond = -7;
  wild.oversizePageBytes = ~0ull;
  wild.longIntroBytes = kMaxPageBytes + 1;
  const DemoSiteOptions bounded = Bounded(wild);
  EXPECT_EQ(bounded.largeBookBytes, kMaxLargeBookBytes);
  EXPECT_EQ(bounded.emptySearchAnswers, 0);
  EXPECT_EQ(bounded.delayMs, kMaxDelayMs);
  // 302 is not kept as a download status and falls back to 0, while 500 is kept below.
  EXPECT_EQ(bounded.downloadStatus, 0);
  EXPECT_EQ(bounded.searchResultCount, kMaxSearchResults);
  EXPECT_EQ(bounded.downloadBytesPerSecond, 0);
  EXPECT_EQ(bounded.pageBytesPerSecond, 0);
  EXPECT_EQ(bounded.oversizePageBytes, kMaxPageBytes);
  EXPECT_EQ(bounded.longIntroBytes, kMaxPageBytes);
  wild.downloadStatus = 500;
  wild.largeBookBytes = 0;
  EXPECT_EQ(Bounded(wild).downloadStatus, 500);
  // A zero size is raised to one generated line, not left at zero.
  EXPECT_EQ(Bounded(wild).largeBookBytes, kGeneratedLineBytes);
}

TEST(SearchPage, RowsReadThroughTheResultPattern) {
  const std::vector<DemoBook> books = DemoCatalogue();
  SearchPageOptions page;
  // The host given here goes into each row's page address.
  page.siteHost = "books.example:81";
  const auto rows = ResultRows(MakeSearchPage("\xE6\xA2\xA6", books, page));  // "梦"
  ASSERT_EQ(rows.size(), 1u);
  const DemoBook& book = BookNamed(books, Utf8("红楼梦"));
  EXPECT_EQ(rows[0], (std::vector<std::string>{"红楼梦", "曹雪芹", Gbk(book.intro),
                                               "http://books.example:81/txt/1001.html",
                                               DemoSizeText(book.size), "2016-05-25"}));
}

TEST(SearchPage, EveryOccurrenceOfTheKeywordIsWrappedInItsOwnCase) {
  const std::vector<DemoBook> books = DemoCatalogue();
  struct Case {
    std::string keyword;
    std::string title;
  };
  for (const Case& c : std::vector<Case>{
           {"PEACH", "<em>Peach</em> Blossom Spring"},
           {"s", "Peach Blo<em>s</em><em>s</em>om <em>S</em>pring"},
           {"\xE6\xA5\xBC\xE6\xA2\xA6", "\xE7\xBA\xA2<em>\xE6\xA5\xBC\xE6\xA2\xA6</em>"},  // 楼梦
       }) {
    const std::string page = MakeSearchPage(c.keyword, books, {});
    EXPECT_NE(page.find("class=\"searchtitle\" target=\"_blank\">" + c.title + "</a>"),
              std::string::npos)
        << c.keyword;
  }
}

TEST(SearchPage, BlocksAreJoinedByCrLfAndEightSpacesInsideAWholePage) {
  const std::string page = MakeSearchPage("", DemoCatalogue(), {});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("class=\"nav\""), std::string::npos);
  EXPECT_NE(page.find("class=\"footer\""), std::string::npos);
  // One joint per book: a closing div, CRLF, eight spaces, then the next block.
  EXPECT_EQ(CountOf(page, "</div>\r\n        <div class=\"searchIntro\">"), DemoCatalogue().size());
  EXPECT_EQ(CountOf(page, "</div>\r\n        <div class=\"searchInfo\">"), DemoCatalogue().size());
}

TEST(SearchPage, EmptyKeywordListsEveryBookAndNoMatchListsNone) {
  // The error page carries no rows at all.
  EXPECT_EQ(ResultRows(MakeSearchPage("")).size(), DemoCatalogue().size());
  EXPECT_EQ(ResultRows(MakeSearchPage("no such book")).size(), 0u);
  EXPECT_EQ(ResultRows(MakeSearchErrorPage()).size(), 0u);
}

TEST(SearchPage, AChosenNumberOfRowsWhateverTheKeyword) {
  for (int count : {0, 1, 30}) {
    // The chosen count gives that many rows even when the keyword matches no book.
    EXPECT_EQ(ResultRows(MakeSearchPage("no such book", count)).size(), static_cast<size_t>(count));
  }
  const std::string largest = MakeSearchPage("", kMaxSearchResults + 5);
  // A count above the maximum is cut to kMaxSearchResults blocks.
  EXPECT_EQ(CountOf(largest, "<div class=\"searchTopic\">"),
            static_cast<size_t>(kMaxSearchResults));
}

TEST(SearchPage, InvalidUtf8OnlyWhenAskedFor) {
  SearchPageOptions page;
  const std::vector<DemoBook> books = DemoCatalogue();
  EXPECT_EQ(MakeSearchPage("", books, page).find("\xFF"), std::string::npos);
  page.invalidUtf8 = true;
  const std::string broken = MakeSearchPage("", books, page);
  EXPECT_NE(broken.find("\xFF"), std::string::npos);
  // The rows still come through, their intros carrying the decoder's substitutes.
  const auto rows = ResultRows(broken);
  ASSERT_EQ(rows.size(), books.size());
  // The intro differs but keeps the proper intro as its start, so the invalid bytes come after it.
  EXPECT_NE(rows[0][kColumnIntro], Gbk(books[0].intro));
  EXPECT_EQ(rows[0][kColumnIntro].rfind(Gbk(books[0].intro), 0), 0u);
}

TEST(SearchForm, ReadsTheKeywordOfAWellFormedFormOnly) {
  struct Case {
    std::string body;
    std::optional<std::string> keyword;
  };
  const std::string prefix(kSearchBodyPrefix);
  const std::string suffix(kSearchBodySuffix);
  for (const Case& c : std::vector<Case>{
           {prefix + "%E6%A2%A6" + suffix, "\xE6\xA2\xA6"},
           {prefix + suffix, ""},
           {prefix + "%61%62" + suffix, "ab"},
           {prefix + "a+b%2B" + suffix, "a b+"},
           {"Submit22=x&keyboard=%41&show=title&classid=0", "A"},  // any order
           {"", std::nullopt},
           {"garbage", std::nullopt},
           {"classid=0&show=title&Submit22=%E6%90%9C%E7%B4%A2", std::nullopt},  // no keyword
           {prefix + "%E6%A2" + "%G1" + suffix, std::nullopt},                  // bad escape
           {prefix + "%E" + suffix, std::nullopt},
           {prefix + "a&keyboard=b" + suffix, std::nullopt},  // keyword twice
           {prefix + "\xC3\xA9" + suffix, std::nullopt},      // raw bytes, not a form
           {prefix + "a&=b" + suffix, std::nullopt},
       }) {
    EXPECT_EQ(ParseSearchForm(c.body), c.keyword) << c.body;
  }
}

TEST(SearchForm, ReadsTheAlternateFormOnlyForBooks) {
  // The keyword is q, accepted only together with kind=book, in either order.
  EXPECT_EQ(ParseAlternateSearchForm("q=%E6%A2%A6&kind=book"), "\xE6\xA2\xA6");
  EXPECT_EQ(ParseAlternateSearchForm("kind=book&q="), "");
  EXPECT_EQ(ParseAlternateSearchForm("q=a+b&kind=book"), "a b");
  for (std::string_view body : {"q=x", "kind=book", "q=x&kind=author", "q=x&kind=book&q=y",
                                "q=%ZZ&kind=book", "q=\xE6\xA2\xA6&kind=book"}) {
    EXPECT_EQ(ParseAlternateSearchForm(body), std::nullopt) << body;
  }
  // Each site reads only its own form.
  EXPECT_EQ(ParseAlternateSearchForm(std::string(kSearchBodyPrefix) + "%41" +
                                     std::string(kSearchBodySuffix)),
            std::nullopt);
  EXPECT_EQ(ParseSearchForm("q=%41&kind=book"), std::nullopt);
}

TEST(PageStream, AnyRangeIsTheSameAsTheWholePage) {
  PageStream page;
  page.Append("<head>");
  page.MarkPaddingPoint();
  page.Append("<p>").AppendFiller(PageStream::Filler::kIntro, 1000).Append("</p>");
  page.AppendFiller(PageStream::Filler::kComment, 333).Append("<end>");
  const std::string whole = page.Whole();
  ASSERT_EQ(whole.size(), page.Size());
  // "<head>" 6, "<p>" 3, intro 1000, "</p>" 4, comment 333, and "<end>" 5.
  EXPECT_EQ(page.Size(), 6u + 3 + 1000 + 4 + 333 + 5);
  for (std::uint64_t at = 0; at < whole.size(); at += 37) {
    std::string piece;
    // Windows of 50 bytes every 37 overlap and cross every joint between literal and filler parts.
    page.AppendBytes(at, 50, piece);
    EXPECT_EQ(piece, whole.substr(at, 50)) << at;
  }
  std::string past;
  page.AppendBytes(whole.size() - 2, 100, past);
  // Asking past the end returns only the last two bytes.
  EXPECT_EQ(past, "d>");
  // The introduction is whole UTF-8 characters, full stops at the end to the exact size.
  const std::string intro = whole.substr(9, 1000);
  EXPECT_EQ(intro.back(), '.');
  EXPECT_EQ(Utf8ToGbk(intro).find('?'), std::string::npos);
  // The comment filler starts at 9 + 1000 + 4 = 1013, and it may not hold "--", which an HTML
  // comment cannot contain.
  EXPECT_EQ(whole.substr(1013, 333).find("--"), std::string::npos);
}

TEST(PageStream, PaddingIsACommentAtThePaddingPointToTheExactSize) {
  const auto make = [] {
    PageStream page;
    page.Append("<html><nav/>");
    page.MarkPaddingPoint();
    page.Append("<div>results</div></html>");
    return page;
  };
  PageStream page = make();
  const std::uint64_t natural = page.Size();
  // A comment needs "<!--\r\n" and "\r\n-->\r\n", 13 bytes in all, so 5 extra bytes leave the page
  // as it was.
  page.PadTo(natural + 5);  // too little room for a comment: unchanged
  EXPECT_EQ(page.Whole(), make().Whole());
  // The comment is put in at the padding point to bring the page to exactly 10,000 bytes; the zero
  // byte in front makes 10,001.
  page.PadTo(10'000);
  page.PrependZeroByte();
  EXPECT_EQ(page.Size(), 10'001u);
  const std::string whole = page.Whole();
  EXPECT_EQ(whole[0], '\0');
  // After the zero byte come "<html><nav/>" (12 bytes) and the comment's opening (6 bytes).
  EXPECT_EQ(whole.substr(1, 18), "<html><nav/><!--\r\n");
  // The comment's end (7 bytes) and "<div>results</div></html>" (25 bytes) fill the last 32 bytes.
  EXPECT_EQ(whole.rfind("\r\n-->\r\n<div>results</div></html>"), whole.size() - 32);
  // Gigabytes cost nothing until asked for.
  PageStream huge = make();
  // The padding is produced only when its bytes are asked for, so a 6 GiB size stores nothing.
  huge.PadTo(6ull << 30);
  EXPECT_EQ(huge.Size(), 6ull << 30);
  std::string tail;
  huge.AppendBytes((6ull << 30) - 10, 10, tail);
  EXPECT_EQ(tail, "iv></html>");
}

TEST(PercentDecode, EscapesAndPlusSigns) {
  // Escapes decode with upper- or lower-case hex digits.
  EXPECT_EQ(PercentDecode("%2Fetc%2fpasswd"), "/etc/passwd");
  EXPECT_EQ(PercentDecode("a+b"), "a+b");
  // '+' becomes a space only when the second argument is true.
  EXPECT_EQ(PercentDecode("a+b", true), "a b");
  EXPECT_EQ(PercentDecode("%0D%0A"), "\r\n");
  // A '%' without two hex digits after it makes the whole input invalid.
  EXPECT_EQ(PercentDecode("100%"), std::nullopt);
  EXPECT_EQ(PercentDecode("%4"), std::nullopt);
}

}  // namespace
