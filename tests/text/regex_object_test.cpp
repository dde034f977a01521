/*
 * Tests RegexObject, which searches a GB18030 text with a pattern and options, keeps every match,
 * its groups and byte positions, and answers numbered queries about them afterwards. Each Search
 * replaces everything the previous one left, a refused pattern or a runaway search leaves no
 * results at all, Destroy returns the object to its state before any search, and Copy gives an
 * object with its own results. SearchUtf8 lets a callback write the subject as UTF-8 and must
 * answer every query exactly as Search on the text would. The last part runs the site's own
 * patterns over generated result pages, including rows that make the matcher run away and are
 * skipped.
 */
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/builtin_profile.h"
#include "text/code_page.h"
#include "text/text_find.h"

namespace {

// Each helper changes one field of a default RegexOptions, so a case differs from the defaults in
// just that option; the option table shows the defaults ignore case, treat each line separately,
// find every match and leave the quote token off.
RegexOptions CaseSensitive() {
  RegexOptions options;
  options.caseSensitive = true;
  return options;
}
RegexOptions SingleLine() {
  RegexOptions options;
  options.multiLine = false;
  return options;
}
RegexOptions FirstOnly() {
  RegexOptions options;
  options.global = false;
  return options;
}
RegexOptions WithQuoteToken() {
  RegexOptions options;
  options.quoteToken = true;
  return options;
}

// Every accessor answers as before any search.
void ExpectNoResults(const RegexObject& regex) {
  EXPECT_EQ(regex.MatchCount(), 0);
  EXPECT_EQ(regex.MatchText(1), "");
  EXPECT_EQ(regex.SubmatchText(1, 1), "");
  EXPECT_EQ(regex.SubmatchCount(), 0);
  // With nothing searched even the replacement is empty, whereas a search that found nothing gives
  // back its whole subject (see the next test).
  EXPECT_EQ(regex.ReplaceMatches("x"), "");
}

// Match numbers start at 1, so the loop runs from 1 to MatchCount inclusive.
std::vector<std::string> AllMatches(const RegexObject& regex) {
  std::vector<std::string> texts;
  for (int n = 1; n <= regex.MatchCount(); ++n) texts.push_back(regex.MatchText(n));
  return texts;
}

TEST(RegexObject, BeforeAnySearchEverythingIsEmpty) {
  RegexObject regex;
  ExpectNoResults(regex);
  EXPECT_EQ(regex.GetPattern(), "");
  // NoOp is called only to show it changes nothing: the pattern is still empty after it.
  regex.NoOp();
  EXPECT_EQ(regex.GetPattern(), "");
}

TEST(RegexObject, PatternMatchingNothingStillRuns) {
  RegexObject regex;
  // Search returns whether the pattern was accepted, not whether it matched: "(x)y" runs over
  // "abc" and succeeds with no matches.
  EXPECT_TRUE(regex.Search("(x)y", "abc"));
  EXPECT_EQ(regex.MatchCount(), 0);
  EXPECT_EQ(regex.MatchText(1), "");
  // The pattern has one group, yet SubmatchCount is 0 because no match was found to hold one.
  EXPECT_EQ(regex.SubmatchCount(), 0);
  EXPECT_EQ(regex.ReplaceMatches("z"), "abc");
  EXPECT_EQ(regex.GetPattern(), "(x)y");
}

struct OptionCase {
  const char* name;
  std::string pattern;
  std::string subject;
  RegexOptions options;
  // Every match text in order; an empty list means the search ran and found nothing.
  std::vector<std::string> matches;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class RegexOptionTable : public testing::TestWithParam<OptionCase> {};

TEST_P(RegexOptionTable, FindsTheExpectedMatches) {
  const OptionCase& c = GetParam();
  RegexObject regex;
  ASSERT_TRUE(regex.Search(c.pattern, c.subject, c.options));
  EXPECT_EQ(AllMatches(regex), c.matches);
}

using Texts = std::vector<std::string>;

// Worked cases: "^b+$" over "a\r\nbb\r\nc\nb" finds "bb" and "b", so both CR LF and a lone LF end
// a line; single-line "a$" misses "a\n", its dollar fitting only the very end. Units are whole
// characters: "." takes one double-byte or four-byte character, "\d" finds no digit inside a
// four-byte code, and a trailing byte such as the 41 of "圓" is no letter. Empty matches step a
// character at a time: "x*" over "abc" gives four, "" over the two characters of "搜索" gives three,
// not five.
INSTANTIATE_TEST_SUITE_P(
    Options, RegexOptionTable,
    testing::Values(
        OptionCase{"IgnoresCaseByDefault", "abc", "xABCx", {}, Texts{"ABC"}},
        OptionCase{"CaseSensitive", "abc", "xABCx", CaseSensitive(), Texts{}},
        OptionCase{"CaseSensitiveExact", "ABC", "xABCx", CaseSensitive(), Texts{"ABC"}},
        OptionCase{"MultiLineByDefault", "^b+$", "a\r\nbb\r\nc\nb", {}, Texts{"bb", "b"}},
        OptionCase{"SingleLineAnchorsWholeSubject", "^b+$", "a\r\nbb\r\nc", SingleLine(), Texts{}},
        OptionCase{"SingleLineStillAtStart", "^a", "a\na", SingleLine(), Texts{"a"}},
        OptionCase{"SingleLineDollarOnlyAtEnd", "a$", "a\n", SingleLine(), Texts{}},
        OptionCase{"GlobalByDefault", "a", "aXaXa", {}, Texts{"a", "a", "a"}},
        OptionCase{"GlobalOff", "a", "aXaXa", FirstOnly(), Texts{"a"}},
        OptionCase{"QuoteToken", "href=#引号(\\w+)#引号", "<a href=\"x1\">", WithQuoteToken(),
                   Texts{"href=\"x1\""}},
        OptionCase{
            "QuoteTokenOffLooksForToken", "href=#引号(\\w+)#引号", "<a href=\"x1\">", {}, Texts{}},
        OptionCase{"QuoteTokenOffMatchesWrittenToken",
                   "href=#引号x#引号",
                   "href=#引号x#引号",
                   {},
                   Texts{"href=#引号x#引号"}},
        OptionCase{"DotSkipsLineFeed", "a.b", "a\nb", {}, Texts{}},
        OptionCase{"DotSkipsCarriageReturn", "a.b", "a\rb", {}, Texts{}},
        OptionCase{"DotTakesTab", "a.b", "a\tb", {}, Texts{"a\tb"}},
        OptionCase{"DotTakesOneChineseCharacter", "a.b", "a搜b", {}, Texts{"a搜b"}},
        // An emoji is one character of four bytes (94 39 FC 36), and its digits are no digits.
        OptionCase{"DotTakesOneFourByteCharacter",
                   "a.b",
                   "a\x94\x39\xFC\x36"
                   "b",
                   {},
                   Texts{"a\x94\x39\xFC\x36"
                         "b"}},
        OptionCase{"FourByteCharacterHoldsNoDigit", "\\d", "\x94\x39\xFC\x36", {}, Texts{}},
        OptionCase{"AnyCharacterClassCrossesLines", "a[\\s\\S]b", "a\nb", {}, Texts{"a\nb"}},
        OptionCase{"UnescapedBracketInClass", "[[x]+", "a[[xb", {}, Texts{"[[x"}},
        OptionCase{"LazyGroups",
                   "<b>([\\s\\S]*?)</b>",
                   "<b>1</b><b>2</b>",
                   {},
                   Texts{"<b>1</b>", "<b>2</b>"}},
        OptionCase{"EmptyMatchesStepForward", "x*", "abc", {}, Texts{"", "", "", ""}},
        OptionCase{"EmptyMatchesStepOverChinese", "", "搜索", {}, Texts{"", "", ""}},
        OptionCase{"ChineseLiteral", "小说", "搜索小说", {}, Texts{"小说"}},
        // The second byte of "圓" (88 41) is no "A", with or without case.
        OptionCase{"SecondByteIsNoLetter", "a", "圓a", {}, Texts{"a"}},
        OptionCase{"SecondByteIsNoCapital", "A", "圓", CaseSensitive(), Texts{}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(RegexObject, QuoteTokenGivesEffectivePattern) {
  RegexObject regex;
  // With the option on, the token becomes a double quote, and GetPattern gives the pattern after
  // that replacement.
  regex.Search("href=#引号(\\w+)#引号", "", WithQuoteToken());
  EXPECT_EQ(regex.GetPattern(), "href=\"(\\w+)\"");
  // Options do not carry over: this search uses the defaults, so the token stays written as it is.
  regex.Search("href=#引号", "");
  EXPECT_EQ(regex.GetPattern(), "href=#引号");
}

TEST(RegexObject, SecondSearchReplacesTheFirstEntirely) {
  RegexObject regex;
  RegexOptions first;
  first.caseSensitive = true;
  first.global = false;
  // Case-sensitive and first only: of "ab AB AB" just the first "AB" matches, with both groups.
  ASSERT_TRUE(regex.Search("(A)(B)", "ab AB AB", first));
  EXPECT_EQ(regex.MatchCount(), 1);
  EXPECT_EQ(regex.SubmatchCount(), 2);

  // Defaults again: letter case ignored, every match; nothing of the first search lasts.
  ASSERT_TRUE(regex.Search("b", "b B b"));
  // Letter case is ignored again, so "B" matches too, and every match is found.
  EXPECT_EQ(AllMatches(regex), (Texts{"b", "B", "b"}));
  EXPECT_EQ(regex.SubmatchCount(), 0);
  // The new pattern has no groups, so the first search's group texts are gone.
  EXPECT_EQ(regex.SubmatchText(1, 1), "");
  EXPECT_EQ(regex.GetPattern(), "b");
  EXPECT_EQ(regex.ReplaceMatches("x"), "x x x");
}

TEST(RegexObject, RejectedPatternLeavesNoResults) {
  // Each pattern is refused: an unclosed or unopened parenthesis, an unclosed class, reversed
  // bounds and a trailing backslash.
  for (const char* pattern : {"(", "a)", "[a", "a{2,1}", "\\"}) {
    SCOPED_TRACE(pattern);
    RegexObject regex;
    ASSERT_TRUE(regex.Search("(a)", "a a"));
    ASSERT_EQ(regex.MatchCount(), 2);
    // The refused search also drops the two matches of the accepted search before it.
    EXPECT_FALSE(regex.Search(pattern, "a a"));
    ExpectNoResults(regex);
    EXPECT_EQ(regex.GetPattern(), pattern);  // the pattern was set before it was refused
  }
}

TEST(RegexObject, NumbersOutsideTheCollectionsGiveEmptyTexts) {
  RegexObject regex;
  // "(\\d)(x)?" over "1 2" gives two matches, each with two groups, of which the second never
  // takes part.
  ASSERT_TRUE(regex.Search("(\\d)(x)?", "1 2"));
  ASSERT_EQ(regex.MatchCount(), 2);
  EXPECT_EQ(regex.SubmatchCount(), 2);
  EXPECT_EQ(regex.MatchText(1), "1");
  EXPECT_EQ(regex.MatchText(2), "2");
  // The first number picks the match and the second the group: group 1 of match 2 is "2".
  EXPECT_EQ(regex.SubmatchText(2, 1), "2");
  EXPECT_EQ(regex.SubmatchText(1, 2), "");  // a group that took no part
  // Zero, negative and too large match numbers give an empty text rather than failing.
  for (int n : {0, -1, 3, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(regex.MatchText(n), "");
    EXPECT_EQ(regex.SubmatchText(n, 1), "");
  }
  for (int k : {0, -1, 3, 100}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(regex.SubmatchText(1, k), "");  // 0 is no submatch: not the whole match
  }
}

TEST(RegexObject, SubmatchTwoOfOneGroupPatternIsEmpty) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search("(a)", "a"));
  EXPECT_EQ(regex.SubmatchCount(), 1);
  EXPECT_EQ(regex.SubmatchText(1, 1), "a");
  // Asking for group 2 of a one-group pattern gives an empty text, as for any number past the
  // groups.
  EXPECT_EQ(regex.SubmatchText(1, 2), "");
}

struct PositionCase {
  const char* name;
  std::string pattern;
  std::string subject;
  int matchNumber;
  int submatchNumber;  // 0: MatchText
  std::string text;
  // A zero-based byte offset into the subject, or -2 where the numbers name no match or group.
  int position;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class RegexPositionTable : public testing::TestWithParam<PositionCase> {};

TEST_P(RegexPositionTable, GivesZeroBasedByteOffsetInSubject) {
  const PositionCase& c = GetParam();
  RegexObject regex;
  ASSERT_TRUE(regex.Search(c.pattern, c.subject));
  // Starting from 12345 shows whether the call wrote the position at all; the out-of-range cases
  // expect it overwritten with -2.
  int position = 12345;
  const std::string text = c.submatchNumber == 0
                               ? regex.MatchText(c.matchNumber, &position)
                               : regex.SubmatchText(c.matchNumber, c.submatchNumber, &position);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(position, c.position);
}

// Offsets count bytes: in "搜索abc搜索abc" each Chinese character is two bytes, so the first "abc" is
// at 4, the second at 4 + 3 + 4 = 11, and its "b" at 12. In "书名 作者：某人" the group starts after 4 +
// 1 + 6 = 11 bytes. A group that took no part gives an empty text at its match's position, "$"
// over "搜索" matches at 4, the subject's length, and a single stray 0xFF byte moves "abc" to 1.
INSTANTIATE_TEST_SUITE_P(
    Positions, RegexPositionTable,
    testing::Values(
        PositionCase{"AsciiMatch", "c", "abc", 1, 0, "c", 2},
        PositionCase{"AfterChinese", "abc", "搜索abc搜索abc", 1, 0, "abc", 4},
        PositionCase{"SecondMatch", "abc", "搜索abc搜索abc", 2, 0, "abc", 11},
        PositionCase{"Submatch", "a(b)c", "搜索abc搜索abc", 2, 1, "b", 12},
        PositionCase{"ChineseSubmatch", "作者：(\\S+)", "书名 作者：某人", 1, 1, "某人", 11},
        PositionCase{"GroupWithoutPartTakesMatch", "(x)?abc", "搜abc", 1, 1, "", 2},
        PositionCase{"EmptyMatchAtEnd", "$", "搜索", 1, 0, "", 4},
        PositionCase{"SecondByteSkipped", "a", "圓a", 1, 0, "a", 2},
        PositionCase{"AfterFourByteCharacter", "(b)",
                     "\x94\x39\xFC\x36\x81\x30\x81\x30"
                     "b",
                     1, 1, "b", 8},
        PositionCase{"FourByteMatch", "\\S+", "a \x94\x39\xFC\x36", 2, 0, "\x94\x39\xFC\x36", 2},
        PositionCase{"AfterStrayByte", "abc",
                     "\xFF"
                     "abc",
                     1, 0, "abc", 1},
        PositionCase{"MatchOutOfRange", "a", "a", 2, 0, "", -2},
        PositionCase{"MatchZero", "a", "a", 0, 0, "", -2},
        PositionCase{"MatchOfSubmatchOutOfRange", "(a)", "a", 3, 1, "", -2},
        PositionCase{"SubmatchOutOfRange", "(a)", "a", 1, 2, "", -2}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(RegexObject, SubmatchZeroHasNoPosition) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search("(a)", "xa"));
  int position = 0;
  // Submatch 0 is not the whole match: it answers like any out-of-range number, empty and at -2.
  EXPECT_EQ(regex.SubmatchText(1, 0, &position), "");
  EXPECT_EQ(position, -2);
}

TEST(RegexObject, SubjectEndsAtItsZeroByte) {
  RegexObject regex;
  // The subject is read up to its zero byte, so single-line "$" matches at 2 and "cd" is left out
  // of the replacement as well.
  ASSERT_TRUE(regex.Search("$", std::string("ab\0cd", 5), SingleLine()));
  int position = 0;
  EXPECT_EQ(regex.MatchText(1, &position), "");
  EXPECT_EQ(position, 2);
  EXPECT_EQ(regex.ReplaceMatches("!"), "ab!");
}

struct ReplaceCase {
  const char* name;
  std::string pattern;
  std::string subject;
  RegexOptions options;
  std::string replacement;
  std::string expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class RegexReplaceTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplaceTable, ReplacesTheLastSearchsMatches) {
  const ReplaceCase& c = GetParam();
  RegexObject regex;
  ASSERT_TRUE(regex.Search(c.pattern, c.subject, c.options));
  // Each case searches its own subject, and ReplaceMatches rewrites that subject, copying the text
  // between matches as it stands.
  EXPECT_EQ(regex.ReplaceMatches(c.replacement), c.expected);
}

// "$n" is a group, "$&" the match, "$$" a dollar, "$`" and "$'" the text before and after the
// match: "b" in "abc" with "[$`|$']" gives "a[a|c]c". A number naming no group, and "$0", stays
// written; with one group "$10" falls back to group 1 then "0", giving "a0", while with ten groups
// it is group 10. An unset group gives nothing, a trailing "$" stays, and without global only the
// first match is replaced.
INSTANTIATE_TEST_SUITE_P(
    Replace, RegexReplaceTable,
    testing::Values(
        ReplaceCase{"Groups", "(\\w+)@(\\w+)", "ann@x bob@y", {}, "$2:$1", "x:ann y:bob"},
        ReplaceCase{"WholeMatch", "\\d+", "a1b22", {}, "[$&]", "a[1]b[22]"},
        ReplaceCase{"Dollar", "a", "bab", {}, "$$", "b$b"},
        ReplaceCase{"BeforeAndAfter", "b", "abc", {}, "[$`|$']", "a[a|c]c"},
        ReplaceCase{"MissingGroupStaysWritten", "(a)", "a", {}, "$2$0", "$2$0"},
        ReplaceCase{"TwoDigitsFallBackToOne", "(a)", "a", {}, "$10", "a0"},
        ReplaceCase{
            "TwoDigitGroup", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", {}, "$10$1", "ja"},
        ReplaceCase{"UnsetGroupEmpty", "(x)?a", "a", {}, "[$1]", "[]"},
        ReplaceCase{"TrailingDollar", "a", "a", {}, "b$", "b$"},
        ReplaceCase{"DefaultDeletes", "<em>|</em>", "<em>星</em>辰", {}, "", "星辰"},
        ReplaceCase{"FirstOnlyWithoutGlobal", "a", "aaa", FirstOnly(), "b", "baa"},
        ReplaceCase{"ChineseReplacement", "(\\d+)", "第1章", {}, "$1卷", "第1卷章"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(RegexObject, ReplaceMatchesDefaultsToEmptyReplacement) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search("\\s", "a b\tc"));
  // With no replacement each match is deleted; "\s" takes the tab as well as the space.
  EXPECT_EQ(regex.ReplaceMatches(), "abc");
}

TEST(RegexObject, CopyIsIndependent) {
  RegexObject original;
  ASSERT_TRUE(original.Search("(\\d)", "1 2 3", FirstOnly()));
  // The copy carries the pattern, matches, subject and options: it still replaces only the first
  // match, giving "x 2 3".
  const std::unique_ptr<RegexObject> copy = original.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->MatchCount(), 1);
  EXPECT_EQ(copy->SubmatchText(1, 1), "1");
  EXPECT_EQ(copy->GetPattern(), "(\\d)");
  EXPECT_EQ(copy->ReplaceMatches("x"), "x 2 3");

  // A search on the copy leaves the original alone, and the other way round.
  ASSERT_TRUE(copy->Search("[a-z]", "x y"));
  EXPECT_EQ(original.MatchCount(), 1);
  EXPECT_EQ(original.MatchText(1), "1");
  EXPECT_EQ(original.GetPattern(), "(\\d)");
  // Destroying the original after the copy's search shows that the copy's results depend on
  // nothing the original holds.
  original.Destroy();
  EXPECT_EQ(copy->MatchCount(), 2);
  EXPECT_EQ(copy->MatchText(2), "y");
  EXPECT_EQ(copy->ReplaceMatches("_"), "_ _");
}

TEST(RegexObject, CopyBeforeAnySearchIsEmpty) {
  RegexObject original;
  const std::unique_ptr<RegexObject> copy = original.Copy();
  ExpectNoResults(*copy);
  EXPECT_EQ(copy->GetPattern(), "");
}

TEST(RegexObject, DestroyReturnsToEmpty) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search("(a)", "a"));
  regex.Destroy();
  ExpectNoResults(regex);
  EXPECT_EQ(regex.GetPattern(), "");
  // Destroy does not end the object's use: a later search works as on a new one.
  EXPECT_TRUE(regex.Search("a", "aa"));  // usable again
  EXPECT_EQ(regex.MatchCount(), 2);
}

// --- the site's patterns -------------------------------------------------------------------

struct Book {
  std::string title;  // as the page writes it, keyword between <em> tags
  // Each field is the text the result pattern's cell of the same name must give once the tags are
  // removed.
  std::string name, author, intro, address, size, date;
};

// The second introduction holds a CR LF, so the introduction cell has to reach across a line
// break.
const Book kBooks[] = {
    {"<em>星辰</em>之歌", "星辰之歌", "林木", "一个关于远方的故事。",
     "www.example.com/txt/3001.html", "1.2MB", "2016-05-25"},
    {"海上<em>星辰</em>", "海上星辰", "王小明", "渔村少年出海。\r\n第二行",
     "www.example.com/txt/42.html", "856KB", "2019-11-03"},
};

// One result block as the search page writes it; blocks are joined by CR LF and eight spaces.
std::string ResultBlock(const Book& book, const std::string& dateClass = "oldDate") {
  // dateClass lets a test change the markup so the result pattern no longer fits a block.
  return "<div class=\"searchTopic\"><span>1</span><a href=\"/txt/x.html\" class=\"searchtitle\" "
         "target=\"_blank\">" +
         book.title + "</a>&nbsp;&nbsp;作者：" + book.author +
         "</div>\r\n        <div class=\"searchIntro\">" + book.intro +
         "</div>\r\n        <div class=\"searchInfo\"><a href=\"/txt/x.html\" class=\"g\">" +
         book.address + "</a> - <a href=/txt/Young/>都市小说</a>&nbsp;" + book.size +
         "&nbsp;日期：<span class=\"" + dateClass + "\">" + book.date + "</span></div>";
}

std::string ResultPage(int blocks, const std::string& dateClass = "oldDate") {
  std::string page = "<html><body>\r\n        ";
  // Blocks take the two books in turn, so block n (from 1) holds kBooks[(n - 1) % 2].
  for (int i = 0; i < blocks; ++i) page += ResultBlock(kBooks[i % 2], dateClass) + "\r\n        ";
  return page + "</body></html>";
}

TEST(ResultPattern, CutsEachResultIntoSixCells) {
  // The search command removes the <em> tags first, exactly, then runs the pattern.
  const std::string page = TextReplaceAll(TextReplaceAll(ResultPage(2), "<em>", ""), "</em>", "");
  RegexObject regex;
  ASSERT_TRUE(regex.Search(kResultPattern, page));
  ASSERT_EQ(regex.MatchCount(), 2);
  EXPECT_EQ(regex.SubmatchCount(), kResultColumns);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const Book& book = kBooks[n - 1];
    // The column constants count from 0 and group numbers from 1, hence the + 1.
    EXPECT_EQ(regex.SubmatchText(n, kColumnName + 1), book.name);
    EXPECT_EQ(regex.SubmatchText(n, kColumnAuthor + 1), book.author);
    EXPECT_EQ(regex.SubmatchText(n, kColumnIntro + 1), book.intro);
    EXPECT_EQ(regex.SubmatchText(n, kColumnPageAddress + 1), book.address);
    EXPECT_EQ(regex.SubmatchText(n, kColumnSize + 1), book.size);
    EXPECT_EQ(regex.SubmatchText(n, kColumnDate + 1), book.date);
  }
}

TEST(ResultPattern, KeepsEmTagsWhenTheyAreNotRemoved) {
  RegexObject regex;
  ASSERT_TRUE(regex.Search(kResultPattern, ResultPage(2)));
  ASSERT_EQ(regex.MatchCount(), 2);
  // Without the removal the first group of the first match holds the title with its tags as the
  // page writes it.
  EXPECT_EQ(regex.SubmatchText(1, 1), kBooks[0].title);
}

TEST(ResultPattern, NeedsCrLfAndEightSpacesBetweenBlocks) {
  std::string page = ResultPage(1);
  // A bare LF before the next block is enough for the pattern to find nothing, though the search
  // itself succeeds.
  page = TextReplaceAll(page, "\r\n        <div", "\n        <div");
  RegexObject regex;
  ASSERT_TRUE(regex.Search(kResultPattern, page));
  EXPECT_EQ(regex.MatchCount(), 0);
}

TEST(ResultPattern, FindsEveryResultOfALargePage) {
  const int blocks = 3000;  // about 1 MB
  RegexObject regex;
  ASSERT_TRUE(regex.Search(kResultPattern, ResultPage(blocks)));
  ASSERT_EQ(regex.MatchCount(), blocks);
  // With 3000 blocks the last one holds kBooks[2999 % 2], the second book.
  EXPECT_EQ(regex.SubmatchText(blocks, kColumnDate + 1), kBooks[(blocks - 1) % 2].date);
}

TEST(DatePattern, GivesTheYear) {
  struct Case {
    std::string date;
    std::string year;
  };
  const Case cases[] = {
      {"2016-05-25", "2016"}, {"1999-1-2", "1999"},
      {"2016-05", ""},  // fewer than two hyphens: no match
      {"2016/05/25", ""},     {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    RegexObject regex;
    ASSERT_TRUE(regex.Search(kDatePattern, c.date));
    EXPECT_EQ(regex.SubmatchText(1, 1), c.year);
  }
}

TEST(PagePatterns, TakeTheDownloadPageAndLink) {
  RegexObject page;
  ASSERT_TRUE(page.Search(kDownloadPagePattern,
                          "<ul><li class=\"downAddress_li\"><a href=\"/txt/down3001.html\" "
                          "title=\"下载\">"));
  // The group takes the page's name without its folder or ".html".
  EXPECT_EQ(page.SubmatchText(1, 1), "down3001");

  RegexObject link;
  ASSERT_TRUE(link.Search(kDownloadLinkPattern,
                          "<img src=\"/skin/css/icons/bookdown.png\" height=\"18\" width=\"18\" "
                          "align=\"absmiddle\" /><a href=\"http://files.example.com/d/星辰.txt\" "
                          "class=\"strong green\">"));
  // The group takes the link without its scheme prefix, Chinese file name included.
  EXPECT_EQ(link.SubmatchText(1, 1), "files.example.com/d/星辰.txt");
}

// A runaway pattern must end as a failed search rather than hang the window: when candidate
// after candidate runs away, the search gives up as a whole. Only the outcome is checked; the
// time it takes is measured in bench/.
TEST(RegexObject, CatastrophicBacktrackingEndsWithNoMatches) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string subject;
  };
  // Neither subject holds a match: the "b" follows "!", not an "a", and the "newDate" class is not
  // the markup the result pattern expects, so every candidate runs away.
  const Case cases[] = {
      {"NestedQuantifier", "(a+)+b", std::string(1 << 20, 'a') + "!b"},
      {"ResultPatternOnChangedMarkup", std::string(kResultPattern), ResultPage(3000, "newDate")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 1 << 20 is 1,048,576 bytes, so each subject is at least a megabyte.
    ASSERT_GE(c.subject.size(), 1000000u);
    RegexObject regex;
    // Giving up is reported like a refused pattern: false, and no results from this or any earlier
    // search.
    EXPECT_FALSE(regex.Search(c.pattern, c.subject));
    ExpectNoResults(regex);
  }
}

// A row whose introduction runs on for 4 MiB (the result pattern's lazy groups give up on it at
// the match limit) between good rows is lost alone; a page with two such rows has changed its
// markup and gives no rows at all.
TEST(ResultPattern, RunawayRowsAreSkippedAndTheOthersKept) {
  Book runaway = kBooks[0];
  runaway.title = "runaway";
  // 4 << 20 is 4,194,304 bytes of "x" in a single introduction.
  runaway.intro = std::string(4 << 20, 'x');
  for (int runaways = 1; runaways <= 2; ++runaways) {
    SCOPED_TRACE(runaways);
    std::string rows = ResultBlock(kBooks[0]);
    for (int k = 0; k < runaways; ++k) rows += "\r\n        " + ResultBlock(runaway);
    rows += "\r\n        " + ResultBlock(kBooks[1]);
    const std::string cleaned = TextReplaceAll(TextReplaceAll(rows, "<em>", ""), "</em>", "");
    RegexObject regex;
    // Two runaways among two good rows exceed what the search allows, so it fails as a whole.
    if (runaways == 2) {
      EXPECT_FALSE(regex.Search(kResultPattern, cleaned));
      ExpectNoResults(regex);
      continue;
    }
    ASSERT_TRUE(regex.Search(kResultPattern, cleaned));
    // SkippedMatches counts the runaway candidates passed over, here the one runaway row.
    EXPECT_EQ(regex.SkippedMatches(), runaways);
    ASSERT_EQ(regex.MatchCount(), 2);
    EXPECT_EQ(regex.SubmatchText(1, kColumnName + 1), kBooks[0].name);
    EXPECT_EQ(regex.SubmatchText(2, kColumnName + 1), kBooks[1].name);
    EXPECT_EQ(regex.SubmatchText(2, kColumnIntro + 1), kBooks[1].intro);
    int position = 0;
    regex.MatchText(2, &position);
    // The second match begins at the last block's opening div, after the runaway row, not inside
    // it.
    EXPECT_EQ(static_cast<size_t>(position), cleaned.rfind("<div class=\"searchTopic\">"));

    // The next search starts counting afresh.
    ASSERT_TRUE(regex.Search(kResultPattern, ResultPage(2)));
    // The skip count belongs to one search and starts at zero again with the next.
    EXPECT_EQ(regex.SkippedMatches(), 0);
    EXPECT_EQ(regex.MatchCount(), 2);
  }
}

// A real page with several long introductions among many good rows keeps every good row: the
// runaways allowed grow with the matches found (one, and one more for every four found). The
// same runaways ahead of too few matches make the search give up.
TEST(ResultPattern, SkipsGrowWithTheRowsFound) {
  Book runaway = kBooks[0];
  runaway.title = "runaway";
  runaway.intro = std::string(4 << 20, 'x');
  struct Case {
    const char* name;
    std::vector<int> goodRowsBefore;  // good rows, then a runaway, for each entry
    int goodRowsAfter;
    bool kept;
  };
  // By the rule above: before the first of three runaways 8 rows are found, allowing 1 + 2 = 3;
  // the later ones come after 12 and 16 rows. After 4 rows two runaways are allowed; after 3 only
  // one, so the second makes the search give up.
  const Case cases[] = {
      {"ThreeAmongSeventeen", {8, 4, 4}, 1, true},
      {"TwoAfterFour", {4, 0}, 2, true},
      {"TwoAfterThree", {3, 0}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page;
    int good = 0;
    const auto addGood = [&](int count) {
      // good counts the good rows added so far, and taking the books in turn by it lets the check
      // below expect kBooks[(n - 1) % 2].
      for (int i = 0; i < count; ++i) page += ResultBlock(kBooks[good++ % 2]) + "\r\n        ";
    };
    for (const int before : c.goodRowsBefore) {
      addGood(before);
      page += ResultBlock(runaway) + "\r\n        ";
    }
    addGood(c.goodRowsAfter);
    const std::string cleaned = TextReplaceAll(TextReplaceAll(page, "<em>", ""), "</em>", "");
    RegexObject regex;
    if (!c.kept) {
      EXPECT_FALSE(regex.Search(kResultPattern, cleaned));
      ExpectNoResults(regex);
      continue;
    }
    ASSERT_TRUE(regex.Search(kResultPattern, cleaned));
    // One skip for each runaway row, one runaway following each entry.
    EXPECT_EQ(regex.SkippedMatches(), static_cast<int>(c.goodRowsBefore.size()));
    ASSERT_EQ(regex.MatchCount(), good);
    for (int n = 1; n <= good; ++n) {
      EXPECT_EQ(regex.SubmatchText(n, kColumnName + 1), kBooks[(n - 1) % 2].name) << n;
    }
  }
}

// A runaway candidate among others that are no match: the search goes on after it and finds
// the match beyond.
TEST(RegexObject, RunawayCandidateSkippedBeforeALaterMatch) {
  const std::string subject = "aab " + std::string(1 << 20, 'a') + "! ab";
  RegexObject regex;
  // First only: "aab" at the start is found before the long run is ever tried, so nothing is
  // skipped.
  ASSERT_TRUE(regex.Search("(a+)+b", subject, FirstOnly()));
  EXPECT_EQ(AllMatches(regex), (Texts{"aab"}));
  EXPECT_EQ(regex.SkippedMatches(), 0);
  // "\b" lets only the first "a" of the long run start a candidate, since every later one follows
  // a word character, so that run counts as a single skip before " ab" is found.
  ASSERT_TRUE(regex.Search("\\b(a+)+b", subject));
  EXPECT_EQ(AllMatches(regex), (Texts{"aab", "ab"}));
  EXPECT_EQ(regex.SkippedMatches(), 1);
}

TEST(RegexObject, CheckPatternSaysWhyAPatternIsRejected) {
  std::string reason = "untouched";
  // On success the reason string is left as it was.
  EXPECT_TRUE(RegexObject::CheckPattern(kResultPattern, {}, &reason));
  EXPECT_EQ(reason, "untouched");
  // The reason pointer may be null, and the quote token is replaced before the check.
  EXPECT_TRUE(RegexObject::CheckPattern("href=#引号(\\w+)#引号", WithQuoteToken(), nullptr));
  EXPECT_TRUE(RegexObject::CheckPattern("", {}, nullptr));

  EXPECT_FALSE(RegexObject::CheckPattern("搜(a", {}, &reason));
  EXPECT_NE(reason.find("missing closing parenthesis"), std::string::npos) << reason;
  // The message gives both the engine's reason and where in the pattern it found the fault.
  EXPECT_NE(reason.find("at character 3"), std::string::npos) << reason;
  EXPECT_FALSE(RegexObject::CheckPattern("a{2,1}", {}, &reason));
  EXPECT_NE(reason.find("out of order"), std::string::npos) << reason;
  EXPECT_FALSE(RegexObject::CheckPattern("\\", {}, nullptr));

  // Checking runs no search: an object's results stay as they were.
  RegexObject regex;
  ASSERT_TRUE(regex.Search("(a)", "a a"));
  EXPECT_FALSE(RegexObject::CheckPattern("(", {}, nullptr));
  EXPECT_EQ(regex.MatchCount(), 2);
}

// Everything a search leaves behind, written out so two searches compare as one text.
std::string Results(const RegexObject& regex) {
  std::string all = std::to_string(regex.MatchCount()) + "/" +
                    std::to_string(regex.SkippedMatches()) + "/" +
                    std::to_string(regex.SubmatchCount()) + "\n" + regex.ReplaceMatches("<$&|$1>");
  // Both loops start at 0 and run one past each count, so the answers for out-of-range numbers are
  // compared too.
  for (int m = 0; m <= regex.MatchCount() + 1; ++m) {
    for (int g = 0; g <= regex.SubmatchCount() + 1; ++g) {
      int position = 0;
      const std::string text =
          g == 0 ? regex.MatchText(m, &position) : regex.SubmatchText(m, g, &position);
      all += "\n" + std::to_string(m) + "." + std::to_string(g) + "@" + std::to_string(position) +
             ":" + text;
    }
  }
  return all;
}

struct Utf8Case {
  const char* name;
  std::string pattern;
  std::string subject;  // a text, searched as it stands and as its UTF-8 form
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class RegexUtf8Table : public testing::TestWithParam<Utf8Case> {};

// Searching the UTF-8 form gives every result that searching the text gives, positions and
// replacements included, asked for in any order; the second round writes over the storage
// the first left, which is longer than the subject.
TEST_P(RegexUtf8Table, GivesWhatSearchGives) {
  const Utf8Case& c = GetParam();
  RegexObject plain;
  ASSERT_TRUE(plain.Search(c.pattern, c.subject));
  RegexObject fromUtf8;
  // This search leaves storage longer than the UTF-8 subject, which SearchUtf8 must then
  // overwrite.
  ASSERT_TRUE(fromUtf8.Search("x", "storage of an earlier page, longer than this subject's form"));
  for (int round = 0; round < 2; ++round) {
    // SearchUtf8 hands the callback a string to fill with the UTF-8 subject.
    ASSERT_TRUE(
        fromUtf8.SearchUtf8(c.pattern, [&](std::string& utf8) { utf8 = GbkToUtf8(c.subject); }));
    // A group's text is asked for before any position or replacement, so no answer depends on
    // another being asked first.
    EXPECT_EQ(fromUtf8.SubmatchText(1, 1), plain.SubmatchText(1, 1));  // a cell before positions
    EXPECT_EQ(fromUtf8.ReplaceMatches("[$&]"), plain.ReplaceMatches("[$&]"));
    EXPECT_EQ(Results(fromUtf8), Results(plain));
    // A copy of the UTF-8 search must answer just the same.
    EXPECT_EQ(Results(*fromUtf8.Copy()), Results(plain));
    EXPECT_EQ(fromUtf8.GetPattern(), plain.GetPattern());
  }
  fromUtf8.Destroy();
  // After Destroy every answer equals a new object's.
  EXPECT_EQ(Results(fromUtf8), Results(RegexObject()));
}

// What is written is read up to its first zero byte, and invalid UTF-8 is searched the plain
// way: as the text it decodes to, substitutes and all.
TEST(RegexObject, SearchUtf8OfInvalidUtf8SearchesItsDecodedText) {
  // A stray byte and a cut sequence, an overlong slash, and a zero byte followed by an invalid
  // byte.
  for (const std::string& written : {std::string("a\xFF b\xE4\xB6 c"), std::string("a\xC0\xAF b"),
                                     std::string("a b\0\xFF", 5)}) {
    SCOPED_TRACE(testing::PrintToString(written));
    RegexObject plain;
    // The plain search runs on what the UTF-8 decodes to, substitutes included.
    ASSERT_TRUE(plain.Search("(\\S+)", Utf8ToGbk(written)));
    RegexObject fromUtf8;
    ASSERT_TRUE(fromUtf8.SearchUtf8("(\\S+)", [&](std::string& utf8) { utf8 = written; }));
    EXPECT_EQ(Results(fromUtf8), Results(plain));
  }
}

// The cases cover ASCII, Chinese around matches, real question marks among Chinese, four-byte
// characters, empty and absent matches, groups left unset by an alternation, an empty subject and
// one block of the result page.
INSTANTIATE_TEST_SUITE_P(
    Utf8, RegexUtf8Table,
    testing::Values(
        Utf8Case{"Ascii", "(\\w+)@(\\w+)", "ann@x bob@y"},
        Utf8Case{"ChineseAroundMatches", "作者：(\\S+)", "书名 作者：某人 作者：佚名"},
        Utf8Case{"QuestionMarksAmongChinese", "(\\?+)(\\S)", "刘?传 a??b 名?"},
        Utf8Case{"FourByteCharacters", "(\\S)(\\S)",
                 "\x94\x39\xFC\x36\x81\x30\x81\x30 a\x83\x36\x84\x33 \xE3\x32\x9A\x35"},
        Utf8Case{"EmptyMatches", "x*", "搜x索"}, Utf8Case{"NoMatch", "z", "搜索"},
        Utf8Case{"GroupsNotTaken", "(a)|(搜)", "搜a索"}, Utf8Case{"EmptySubject", "(a)?", ""},
        Utf8Case{"ResultPattern", std::string(kResultPattern),
                 "<div class=\"searchTopic\"><a href=\"/t\" class=\"searchtitle\" "
                 "target=\"_blank\">名</a>&nbsp;&nbsp;作者：某</div>\r\n        <div "
                 "class=\"searchIntro\">简介</div>\r\n        <div class=\"searchInfo\"><a "
                 "href=\"/t\" class=\"g\">http://h/t</a> - [<a href=/txt/x/>古典</a>]&nbsp;1 "
                 "KB&nbsp;日期：<span class=\"oldDate\">2016-05-25</span></div>"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

}  // namespace
