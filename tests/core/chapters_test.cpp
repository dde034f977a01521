// Chapter headings: which lines are headings and which are prose, the numbers they carry,
// the count of a book's chapters with the gaps and repeats in their numbering, and the demo
// site's books found exactly as they were written.
#include "core/chapters.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/book_text.h"
#include "core/text_lines.h"
#include "demo/demo_catalogue.h"
#include "demo/generated_book.h"

namespace {

// Copies the UTF-8 code units of a u8 literal into a std::string, because char8_t text does not
// convert to the narrow strings the chapter functions take.
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// One line and what FindChapterHeading should make of it; headings that carry no number, such as a
// prologue, keep the defaults kNone and 0, and prose cases never reach those fields.
struct HeadingCase {
  const char* label;
  std::u8string_view line;
  bool heading;
  HeadingUnit unit = HeadingUnit::kNone;
  std::int64_t number = 0;
  std::u8string_view text = {};  // the heading's text when it is not the line itself
};

void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.label; }

class Headings : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Headings, AreFoundWithTheirNumbers) {
  const HeadingCase& c = GetParam();
  const std::string line = U8(c.line);
  const std::optional<ChapterHeading> heading = FindChapterHeading(line);
  ASSERT_EQ(heading.has_value(), c.heading);
  if (!heading) return;
  EXPECT_EQ(heading->unit, c.unit);
  EXPECT_EQ(heading->number, c.number);
  EXPECT_EQ(std::string(heading->text), U8(c.text.empty() ? c.line : c.text));
}

// Shorthand so the table rows stay short.
constexpr HeadingUnit kChapter = HeadingUnit::kChapter;

// Rows cover each unit word after 第, several ways of writing the number, unnumbered section names,
// and prose that starts like a heading; "第一卷 第三章 开端" must read as chapter 3, not volume 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, Headings,
    ::testing::Values(
        HeadingCase{"ChineseNumberAndTitle", u8"第一章　窗外人", true, kChapter, 1},
        HeadingCase{"ArabicNumberAndTitle", u8"第1章 桃园结义", true, kChapter, 1},
        HeadingCase{"BlanksAroundAreNotTheHeading", u8"　　第12章　　\r", true, kChapter, 12,
                    u8"第12章"},
        HeadingCase{"ByteOrderMarkBefore", u8"\uFEFF第1章", true, kChapter, 1, u8"第1章"},
        HeadingCase{"Episode", u8"第一百零五回 串铃郎中", true, HeadingUnit::kEpisode, 105},
        HeadingCase{"Section", u8"第十二节", true, HeadingUnit::kSection, 12},
        HeadingCase{"TraditionalSection", u8"第十節 回家", true, HeadingUnit::kSection, 10},
        HeadingCase{"Volume", u8"第三卷 风云", true, HeadingUnit::kVolume, 3},
        HeadingCase{"Collection", u8"第2集", true, HeadingUnit::kCollection, 2},
        HeadingCase{"Part", u8"第一部：起", true, HeadingUnit::kPart, 1},
        HeadingCase{"ChapterAfterItsVolume", u8"第一卷 第三章 开端", true, kChapter, 3},
        HeadingCase{"FullWidthDigits", u8"第２０章", true, kChapter, 20},
        HeadingCase{"SpacesAroundTheNumber", u8"第 5 章", true, kChapter, 5},
        HeadingCase{"ThousandsWithAZero", u8"第二千零二十三章", true, kChapter, 2023},
        HeadingCase{"DigitByDigit", u8"第一〇五章", true, kChapter, 105},
        HeadingCase{"TitleStraightAfter", u8"第一章天才少年", true, kChapter, 1},
        HeadingCase{"Prologue", u8"序章", true}, HeadingCase{"Wedge", u8"楔子　误走妖魔", true},
        HeadingCase{"Introduction", u8"引子", true}, HeadingCase{"Epilogue", u8"尾声", true},
        HeadingCase{"TraditionalEpilogue", u8"尾聲", true},
        HeadingCase{"Afterword", u8"后记", true},
        HeadingCase{"TraditionalAfterword", u8"後記", true},
        HeadingCase{"Extra", u8"番外一：封神台", true},
        HeadingCase{"RoundOfAFightIsProse", u8"第二回合他就败了", false},
        HeadingCase{"SentenceIsProse", u8"第一章写得很好，读者都说。", false},
        HeadingCase{"OrdinalIsProse", u8"第十一个人走了进来", false},
        HeadingCase{"NoUnit", u8"第一", false}, HeadingCase{"NoNumber", u8"第章", false},
        HeadingCase{"NotANumber", u8"第X章", false},
        HeadingCase{"MixedNumerals", u8"第1百章", false},
        HeadingCase{"BrokenNumeral", u8"第二三十章", false},
        HeadingCase{"NumberTooLarge", u8"第100000000章", false},
        HeadingCase{"OtherWordWithTheSameStart", u8"后来他走了", false},
        HeadingCase{"Preface", u8"序言", false},
        HeadingCase{"TooLong",
                    u8"第1章 长得离谱长得离谱长得离谱长得离谱长得离谱长得离谱长得离谱长得离谱"
                    u8"长得离谱长得离谱长得离谱长得离谱长得离谱长得离谱长得离谱",
                    false},
        HeadingCase{"IndentedProse", u8"　　第一次见面，他就笑了。", false},
        HeadingCase{"English", u8"Chapter 1", false}, HeadingCase{"Blank", u8"　　", false}),
    [](const auto& info) { return std::string(info.param.label); });

// An empty value means the numeral must be rejected, which the test tells apart from a value of 0.
struct NumberCase {
  const char* label;
  std::u8string_view numeral;
  std::optional<std::int64_t> value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.label; }

class ChapterNumbers : public ::testing::TestWithParam<NumberCase> {};

// Compared as optionals, so a rejected numeral has to give nullopt; "零" gives 0 and is still a
// valid numeral.
TEST_P(ChapterNumbers, ReadAsWritten) {
  EXPECT_EQ(ChapterNumberValue(U8(GetParam().numeral)), GetParam().value);
}

// Worked values: 一百零五 is 1×100 plus 5, 105; 一百十 is 100 plus 10, 110; 一〇五 is read digit by digit,
// 105; "二三十" has two digits before one unit and is rejected, as are "万" alone and "10000000".
INSTANTIATE_TEST_SUITE_P(
    Numerals, ChapterNumbers,
    ::testing::Values(
        NumberCase{"Arabic", u8"57", 57}, NumberCase{"FullWidth", u8"０１", 1},
        NumberCase{"Ten", u8"十", 10}, NumberCase{"Twelve", u8"十二", 12},
        NumberCase{"Twenty", u8"二十", 20}, NumberCase{"HundredAndFive", u8"一百零五", 105},
        NumberCase{"HundredAndTen", u8"一百十", 110},
        NumberCase{"ThousandAndTen", u8"一千零十", 1010}, NumberCase{"TwoThousand", u8"两千", 2000},
        NumberCase{"TenThousandAndOne", u8"一万零一", 10001},
        NumberCase{"DigitByDigit", u8"一〇五", 105}, NumberCase{"Zero", u8"零", 0},
        NumberCase{"Financial", u8"壹佰贰拾叁", 123}, NumberCase{"Traditional", u8"貳拾", 20},
        NumberCase{"Empty", u8"", {}}, NumberCase{"UnitWithoutDigit", u8"百", {}},
        NumberCase{"TwoDigitsBeforeAUnit", u8"二三十", {}}, NumberCase{"Mixed", u8"1二", {}},
        NumberCase{"AboveTheLargest", u8"10000000", {}},
        NumberCase{"TenThousandAlone", u8"万", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Feeds the numbers to a fresh counter in the order given and returns its report.
ChapterReport ReportOf(const std::vector<std::int64_t>& numbers) {
  ChapterCounter counter;
  for (std::int64_t number : numbers) counter.Add(number);
  return counter.Report();
}

// Gaps are counted from 1. For {1, 2, 4, 4, 5} the count is 5 with the repeat included, 3 is
// missing and 4 is duplicated. In the second report 1 comes three times but is listed once.
TEST(ChapterCounter, ReportsGapsAndRepeatsFromOne) {
  ChapterReport report = ReportOf({1, 2, 4, 4, 5});
  EXPECT_EQ(report.count, 5u);
  EXPECT_EQ(report.missing, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(report.duplicated, (std::vector<std::int64_t>{4}));

  report = ReportOf({7, 3, 1, 1, 1, 3});  // order does not matter; a book starting late lacks
  EXPECT_EQ(report.count, 6u);
  EXPECT_EQ(report.missing, (std::vector<std::int64_t>{2, 4, 5, 6}));
  EXPECT_EQ(report.duplicated, (std::vector<std::int64_t>{1, 3}));

  report = ReportOf({0, 1, 2});  // a chapter 0 is no gap and needs none
  EXPECT_TRUE(report.missing.empty());
  EXPECT_TRUE(report.duplicated.empty());

  report = ReportOf({});
  EXPECT_EQ(report.count, 0u);
  EXPECT_TRUE(report.missing.empty());
}

// For {1, 9000000} the missing numbers are 2 through 8999999, 8,999,998 of them. The list keeps
// only kMaxListedNumbers of them, starting from the lowest, while missingTotal keeps the full
// count.
TEST(ChapterCounter, ListsAtMostSoManyNumbersButCountsThemAll) {
  const ChapterReport report = ReportOf({1, 9'000'000});
  EXPECT_EQ(report.missing.size(), kMaxListedNumbers);
  EXPECT_EQ(report.missing.front(), 2);
  EXPECT_EQ(report.missingTotal, 8'999'998u);
}

// Consecutive numbers join with a dash and single ones stand alone, separated by ", "; e.g. 3,4,5
// becomes "3-5", and no numbers gives an empty string.
TEST(NumberRanges, RunsBecomeRanges) {
  EXPECT_EQ(NumberRanges({57}), "57");
  EXPECT_EQ(NumberRanges({3, 4, 5, 9, 11, 12}), "3-5, 9, 11-12");
  EXPECT_EQ(NumberRanges({}), "");
}

// Collects whole lines, and the pieces of long ones.
class LineCollector : public LineSink {
 public:
  // A piece with starts set opens a new entry, and every piece is appended to the newest entry, so
  // the parts of a long line rejoin into one string.
  void Line(std::string_view text, bool starts, bool ends) override {
    if (starts) lines.emplace_back();
    lines.back() += text;
    pieces += ends ? 0 : 1;
  }
  std::vector<std::string> lines;
  int pieces = 0;  // pieces handed on before their line's end
};

// "d\r\r\n" must give "d" and then "", with the second CR and the LF forming one break. Every cut,
// including one between a CR and its LF, must give the same seven lines. Finish hands on the last
// line "e", which has no terminator.
TEST(LineSplitter, EndsLinesAtLfCrLfAndLoneCrHoweverThePiecesFall) {
  const std::string text = "a\r\nb\rc\n\nd\r\r\ne";
  const std::vector<std::string> expected = {"a", "b", "c", "", "d", "", "e"};
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    LineCollector lines;
    LineSplitter splitter(lines);
    splitter.Add(std::string_view(text).substr(0, cut));
    splitter.Add(std::string_view(text).substr(cut));
    splitter.Finish();
    EXPECT_EQ(lines.lines, expected) << "cut at " << cut;
  }
}

// Five pieces each just over half of kMaxHeldLineBytes add up to more than the splitter holds, so
// it must pass the line on in parts marked unended. The parts still rejoin to 5 ×
// (kMaxHeldLineBytes/2 + 1) bytes, and the line after the LF comes through whole.
TEST(LineSplitter, HandsOnALineTooLongToHoldInPieces) {
  LineCollector lines;
  LineSplitter splitter(lines);
  const std::string piece(kMaxHeldLineBytes / 2 + 1, 'x');
  for (int i = 0; i < 5; ++i) splitter.Add(piece);
  splitter.Add("\nnext");
  splitter.Finish();
  ASSERT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(lines.lines[0].size(), 5 * piece.size());
  EXPECT_EQ(lines.lines[1], "next");
  EXPECT_GE(lines.pieces, 2);
}

// What a reader's book is cut into: the headings of each demo book in order, and the
// numbers of its counted ones, as the demo site wrote them.
class HeadingCollector : public LineSink {
 public:
  // Only lines handed on in one piece are looked at; a part of a long line is skipped. Only
  // counted headings add a number.
  void Line(std::string_view text, bool starts, bool ends) override {
    if (!starts || !ends) return;
    if (const std::optional<ChapterHeading> heading = FindChapterHeading(text)) {
      headings.emplace_back(heading->text);
      if (heading->Counted()) numbers.push_back(static_cast<int>(heading->number));
    }
  }
  std::vector<std::string> headings;
  std::vector<int> numbers;
};

// Each demo book goes through the reader's path: detect the encoding, decode, split into lines,
// find the headings. The result must match what the catalogue says was written, and a generated
// book must have the chapter count its size implies. At least ten books are required, so an empty
// catalogue cannot pass.
TEST(DemoBooks, HeadingsAndNumbersAreFoundAsTheSiteWroteThem) {
  DemoSiteOptions options;
  options.largeBookBytes = 3 * 1024 * 1024 + 77;
  int books = 0;
  for (const DemoBook& book : DemoCatalogue(options)) {
    const Bytes bytes = DemoBookBytes(book);
    const std::string_view view = BytesView(bytes);
    HeadingCollector found;
    LineSplitter splitter(found);
    splitter.Add(DecodeBookText(view, DetectBookEncoding(view)));
    splitter.Finish();
    EXPECT_EQ(found.headings, DemoChapterHeadings(book)) << book.name;
    EXPECT_EQ(found.numbers, DemoChapterNumbers(book)) << book.name;
    if (book.generated) {
      EXPECT_EQ(found.numbers.size(), GeneratedChapterCount(book.size));
    }
    ++books;
  }
  EXPECT_GE(books, 10);
}

}  // namespace
