// Telling a web page from a book's text by its first bytes, whole or as they arrive.
#include "core/web_page_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Verdict = WebPageCheck::Verdict;

// Each case pairs a body with whether it must count as a web page; the label names the
// instantiated test and is all that PrintTo prints.
struct PageCase {
  const char* label;
  std::string body;
  bool webPage;
};

// gtest calls this to show a failing parameter, so a failure shows the label instead of a dump of
// the raw non-ASCII bytes in the body.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

class WebPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(WebPages, AreToldWholeAndByteByByteAlike) {
  const PageCase& c = GetParam();
  EXPECT_EQ(IsWebPage(c.body), c.webPage);
  WebPageCheck check;
  // Feeding one byte per call makes every boundary inside the BOM, "<!DOCTYPE" or "<html" fall
  // between two calls, so partial matches must carry over. Finish must then agree with IsWebPage
  // on the whole body.
  for (const char byte : c.body) check.Feed(std::string_view(&byte, 1));
  // Finish settles an undecided check as text, which is why "Empty", "OnlyWhiteSpace" and
  // "CutOffTag" (the tag never completes) all expect kText here.
  EXPECT_EQ(check.Finish(), c.webPage ? Verdict::kWebPage : Verdict::kText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebPages,
    ::testing::Values(PageCase{"Doctype", "<!DOCTYPE html><html><body>not found</body></html>",
                               true},
                      PageCase{"HtmlAnyCase", "<HtMl lang=\"zh\">", true},
                      PageCase{"AfterBomAndWhiteSpace", "\xEF\xBB\xBF \t\r\n\f\v<html>", true},
                      PageCase{"OnlyTheTag", "<html", true},
                      PageCase{"DoctypeOfAnotherKind", "<!doctype htm>", false},
                      PageCase{"CutOffTag", "<htm", false},
                      PageCase{"OtherTag", "<head><title>x</title></head>", false},
                      PageCase{"TextFirst", "Chapter 1 <html>", false},
                      PageCase{"BrokenBom", "\xEF\xBB<html>", false},
                      PageCase{"TwoBoms", "\xEF\xBB\xBF\xEF\xBB\xBF<html>", false},
                      PageCase{"Gb18030Text", "\xB5\xDA\xD2\xBB\xD5\xC2 <html>", false},  // 第一章
                      PageCase{"Empty", "", false}, PageCase{"OnlyWhiteSpace", "  \r\n", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WebPageCheck, DecidesFromTheFirstBytesAndNeverChanges) {
  WebPageCheck check;
  // A BOM followed by spaces alone is not enough to decide either way.
  EXPECT_EQ(check.Feed("\xEF\xBB\xBF   "), Verdict::kUndecided);
  EXPECT_EQ(check.Feed("<!doc"), Verdict::kUndecided);
  // The doctype is completed across two calls, and the upper-case "HTML" still counts.
  EXPECT_EQ(check.Feed("type HTML"), Verdict::kWebPage);
  // Once decided, the verdict stays, whatever bytes follow.
  EXPECT_EQ(check.Feed("anything"), Verdict::kWebPage);
  EXPECT_EQ(check.Finish(), Verdict::kWebPage);

  WebPageCheck text;
  EXPECT_EQ(text.Feed("  <x"), Verdict::kText);  // "<x" begins neither
  EXPECT_EQ(text.Feed("<html>"), Verdict::kText);
}

TEST(WebPageCheck, AnyAmountOfWhiteSpaceMayComeFirst) {
  WebPageCheck check;
  // A megabyte of spaces must not make the check give up or settle on text.
  const std::string spaces(1 << 20, ' ');
  EXPECT_EQ(check.Feed(spaces), Verdict::kUndecided);
  EXPECT_EQ(check.Feed("<html>"), Verdict::kWebPage);
}

}  // namespace
