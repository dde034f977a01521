// A search answer without its "<em>" tags, the plain way and in one pass.
#include "text/emphasis_free.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/code_page.h"

namespace {

struct BodyCase {
  const char* name;
  std::string body;  // UTF-8, or whatever bytes a site sends
  bool onePass;      // whether the one-pass way is meant to take it
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class EmphasisFreeTable : public testing::TestWithParam<BodyCase> {};

// The one pass gives the UTF-8 form of the plain way's text whenever it takes a body, on fresh
// storage and on storage longer than the result.
TEST_P(EmphasisFreeTable, OnePassGivesThePlainWaysText) {
  const BodyCase& c = GetParam();
  const std::string expected = GbkToUtf8(TextWithoutEmphasis(c.body));
  for (std::string utf8 : {std::string(), std::string(c.body.size() + 40, 'x')}) {
    const bool taken = Utf8WithoutEmphasis(c.body, utf8);
    EXPECT_EQ(taken, c.onePass);
    if (taken) {
      EXPECT_EQ(utf8, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, EmphasisFreeTable,
    testing::Values(
        BodyCase{"NoTags", GbkToUtf8("<p>搜索</p>"), true},
        BodyCase{"TagsBetweenChinese", GbkToUtf8("西游<em>记</em>，<em>红</em>楼"), true},
        BodyCase{"TagsAtTheEnds", "<em>a</em>b</em><em>", true},
        BodyCase{"UpperCaseIsNoTag", "<EM>a</EM><em >b</em>", true},
        // "<" + "/em>" around a removed "<em>" join into a "</em>" the second removal takes;
        // "<e" + "m>" join into an "<em>" the first removal has passed.
        BodyCase{"JoinedCloseTag", "a</<em>em>b", false},
        BodyCase{"JoinedOpenTag", "<e<em>m>a", false},
        BodyCase{"JoinedAfterOpenTag", "</e<em><em>m>", false},
        BodyCase{"MissingCharacterBecomesQuestionMark", "\xE4\xB6\xAE<em>\xE4\xB6\xAE</em>", true},
        BodyCase{"DoubleByteLatin", "\xC3\xA9<em>e</em>", true},
        // "€" is a single byte in code page 936: the removals step over it with the next byte.
        BodyCase{"EuroSign", "\xE2\x82\xAC<em>x</em>", false},
        BodyCase{"Emoji", "\xF0\x9F\x98\x80<em>x</em>", false},
        BodyCase{"CombiningMark", "e\xCC\x81<em>x</em>", false},
        BodyCase{"InvalidUtf8", "\xC0\xAF<em>a</em>", false},
        BodyCase{"CutSequence", "a\xE4\xB6<em>b</em>", false},
        BodyCase{"LoneHighBytes", "\xFF<em>a</em>\x80", false},
        BodyCase{"ZeroByte", std::string("a<em>\0b</em>", 12), false},
        BodyCase{"CrAndLfLineEnds", "a\r<em>b</em>\nc\r\n", true}, BodyCase{"Empty", "", true}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST(TextWithoutEmphasis, DecodesThenRemovesEveryOpenTagThenEveryCloseTag) {
  EXPECT_EQ(TextWithoutEmphasis(GbkToUtf8("西游<em>记</em>")), "西游记");
  EXPECT_EQ(TextWithoutEmphasis("a</<em>em>b"), "ab");
  EXPECT_EQ(TextWithoutEmphasis("<e<em>m>a"), "<em>a");
  EXPECT_EQ(TextWithoutEmphasis(std::string("a<em>\0b", 7)), "a");
}

}  // namespace
