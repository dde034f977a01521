// Cutting a search answer into rows.
#include "core/result_rows.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/builtin_profile.h"
#include "demo/demo_catalogue.h"
#include "demo/demo_pages.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_find.h"

namespace {

// One result block in the site's markup, with `title` written as it stands.
std::string ResultBlock(const std::string& title) {
  return "<div class=\"searchTopic\"><a href=\"/txt/1.html\" class=\"searchtitle\" "
         "target=\"_blank\">" +
         title +
         "</a>&nbsp;&nbsp;作者：某人</div>\r\n        <div class=\"searchIntro\">简介</div>\r\n"
         "        <div class=\"searchInfo\"><a href=\"/txt/1.html\" class=\"g\">http://h/txt/"
         "1.html</a> - [<a href=/txt/gudian/>古典名著</a>]&nbsp;1.00 KB&nbsp;日期：<span "
         "class=\"oldDate\">2016-05-25</span></div>";
}

// Every row's cells with their positions in the cleaned page, and the matches replaced.
std::string Results(const RegexObject& regex) {
  std::string all = regex.ReplaceMatches("[$1|$4|$6]");
  for (int match = 1; match <= regex.MatchCount(); ++match) {
    for (int submatch = 0; submatch <= kResultColumns; ++submatch) {
      int position = 0;
      const std::string text = submatch == 0 ? regex.MatchText(match, &position)
                                             : regex.SubmatchText(match, submatch, &position);
      all += "\n" + std::to_string(position) + ":" + text;
    }
  }
  return all;
}

struct PageCase {
  const char* name;
  std::string body;  // as the site sends it: UTF-8, or whatever bytes it sends
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

std::string Utf8(const std::string& text) { return GbkToUtf8(text); }

// A body of result blocks: `titles` (UTF-8) written as they stand, between `lineEnd`s.
std::string Blocks(const std::vector<std::string>& titles, const std::string& lineEnd = "\r\n") {
  std::string body = "<html>" + lineEnd;
  const std::string block = Utf8(ResultBlock(""));
  const size_t titleAt = block.find("</a>&nbsp;");
  for (const std::string& title : titles) {
    body += block.substr(0, titleAt) + title + block.substr(titleAt) + lineEnd;
  }
  body += "</html>";
  return lineEnd == "\r\n" ? body : TextReplaceAll(body, "\r\n", lineEnd);
}

class CutResultRowsTable : public testing::TestWithParam<PageCase> {};

// However the body is taken apart, the outcome is that of decoding it (Utf8ToGbk), removing
// every "<em>", then every "</em>" (TextReplaceAll) and searching the cleaned text: the rows,
// the cleaned text, and the matches' texts, positions and replacements left in the object.
TEST_P(CutResultRowsTable, GivesWhatDecodingTheTwoRemovalsAndTheSearchGive) {
  const std::string& body = GetParam().body;
  const std::string expectedText =
      TextReplaceAll(TextReplaceAll(Utf8ToGbk(body), "<em>", ""), "</em>", "");
  RegexObject plain;
  plain.Search(kResultPattern, expectedText);
  std::vector<ResultRow> expectedRows;
  for (int match = 1; match <= plain.MatchCount(); ++match) {
    ResultRow& row = expectedRows.emplace_back();
    for (int submatch = 1; submatch <= kResultColumns; ++submatch) {
      row.push_back(plain.SubmatchText(match, submatch));
    }
  }

  RegexObject regex;
  for (int round = 0; round < 2; ++round) {  // the second one on storage kept from the first
    EXPECT_EQ(CutResultRows(regex, kResultPattern, body), expectedRows);
    EXPECT_EQ(Results(regex), Results(plain));
    std::string cleaned = body;
    EXPECT_EQ(CutResultRows(regex, kResultPattern, cleaned, &cleaned), expectedRows);
    EXPECT_EQ(cleaned, Utf8(expectedText));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CutResultRowsTable,
    testing::Values(
        PageCase{"DemoPageNoResult", MakeSearchPage(Utf8("记"), 0)},
        PageCase{"DemoPageOneResult", MakeSearchPage(Utf8("记"), 1)},
        PageCase{"DemoPageManyResults", MakeSearchPage(Utf8("记"), 40)},
        PageCase{"TagsBetweenChinese",
                 Blocks({Utf8("西游<em>记</em>"), Utf8("<em>红</em>楼<em>梦</em>")})},
        PageCase{"TagsAnywhere", "<em>" + Blocks({"a</em>b"}) + "</em><em>"},
        // Removing "<em>" joins a new "</em>", which the second removal takes too; a joined
        // "<em>" stays, as the first removal does not look again.
        PageCase{"JoinedCloseTag", Blocks({Utf8("甲</<em>em>乙<</em>/em>丙")}) + "<<em>/em>"},
        PageCase{"JoinedTags", Blocks({"<e<em>m>a", "</e<em>m>b"})},
        PageCase{"AdjacentOpenTags", Blocks({Utf8("</e<em><em>m>名")})},
        PageCase{"UpperCaseIsNoTag", Blocks({"<EM>A</EM><em >b<Em>"})},
        // "€" is a single byte 0x80 in code page 936, which hides the tag after it from the
        // removals; "é" is a double-byte character there.
        PageCase{"EuroSignBeforeTag", Blocks({"\xE2\x82\xAC<em>x</em>", "\xC3\xA9<em>y</em>"})},
        // Characters code page 936 lacks come as "?": "䶮" (U+4DAE) and an emoji.
        PageCase{"MissingCharacters",
                 Blocks({"\xE4\xB6\xAE<em>\xE4\xB6\xAE</em>", "\xF0\x9F\x98\x80<em>x</em>"})},
        PageCase{"InvalidUtf8", Blocks({"\xC0\xAF<em>a</em>", "\xE4\xB6<em>b</em>"})},
        PageCase{"LoneBytes", Blocks({"\xFF<em>a</em>", "\x80<em>b</em>"})},
        PageCase{"ZeroByteInside",
                 Blocks({Utf8("名<em>1</em>")}) + std::string(1, '\0') + Blocks({"<em>2</em>"})},
        PageCase{"CrOnlyLineEnds", Blocks({"<em>a</em>", "b"}, "\r")},
        PageCase{"LfLineEnds", Blocks({"<em>a</em>", "b"}, "\n")},
        PageCase{"NoTags", Blocks({Utf8("名"), Utf8("书")})}, PageCase{"Empty", ""}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The cells share one buffer: each must still come back as it went in, boundaries included.
TEST(ResultRow, KeepsEveryCellApart) {
  const ResultRow row{"ab", "", "书名"};
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], "ab");
  EXPECT_EQ(row[1], "");
  EXPECT_EQ(row[2], "书名");
  EXPECT_EQ(row[3], "");  // outside the cells
  EXPECT_EQ(row.Cells(), (std::vector<std::string>{"ab", "", "书名"}));
  EXPECT_EQ(row, (ResultRow{"ab", "", "书名"}));
  EXPECT_NE(row, (ResultRow{"a", "b", "书名"}));  // the same text cut elsewhere

  ResultRow full;
  for (size_t k = 0; k <= ResultRow::kMaxCells; ++k) full.push_back(std::to_string(k));
  EXPECT_EQ(full.size(), ResultRow::kMaxCells);  // the one past the last is dropped
  EXPECT_EQ(full[ResultRow::kMaxCells - 1], std::to_string(ResultRow::kMaxCells - 1));
  EXPECT_EQ(full.Text().size(), ResultRow::kMaxCells);
}

TEST(CutResultRows, OneRowOfSixCellsPerMatchInOrderWithoutTheEmphasis) {
  SearchPageOptions options;
  options.siteHost = "www.novel.test";
  options.resultCount = 3;
  const std::vector<DemoBook> books = DemoCatalogue();
  std::string page = MakeSearchPage(GbkToUtf8("红"), books, options);
  ASSERT_NE(page.find(GbkToUtf8("<em>红</em>")), std::string::npos);
  RegexObject regex;
  const std::vector<ResultRow> rows = CutResultRows(regex, kResultPattern, page, &page);
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const DemoBook& book = books[i];
    EXPECT_EQ(rows[i],
              (ResultRow{Utf8ToGbk(book.name), Utf8ToGbk(book.author), Utf8ToGbk(book.intro),
                         "http://www.novel.test/txt/" + book.pageId + ".html",
                         Utf8ToGbk(DemoSizeText(book.size)), book.date}));
  }
  EXPECT_EQ(rows[0][kColumnName], "红楼梦");
  EXPECT_EQ(page.find("<em>"), std::string::npos);  // the cleaned text stays with the caller
  EXPECT_EQ(page.find("</em>"), std::string::npos);
}

TEST(CutResultRows, OnlyTheExactLowerCaseTagsAreRemoved) {
  const std::string page = GbkToUtf8(ResultBlock("<em>A</em>b<EM>c</EM><em >d"));
  RegexObject regex;
  const std::vector<ResultRow> rows = CutResultRows(regex, kResultPattern, page);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kColumnName], "Ab<EM>c</EM><em >d");
}

TEST(CutResultRows, APageWithoutResultsGivesNoRows) {
  RegexObject regex;
  EXPECT_TRUE(CutResultRows(regex, kResultPattern, MakeSearchErrorPage()).empty());
  EXPECT_TRUE(CutResultRows(regex, kResultPattern, "").empty());
}

}  // namespace
