// A search answer without its "<em>" tags, the plain way and byte by byte on the UTF-8.
#include "text/emphasis_free.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/code_page.h"

namespace {

struct BodyCase {
  const char* name;
  std::string body;  // UTF-8, or whatever bytes a site sends
  bool valid;        // whether the UTF-8 way is meant to take it
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class EmphasisFreeTable : public testing::TestWithParam<BodyCase> {};

// The UTF-8 way gives the UTF-8 form of the plain way's text whenever it takes a body, on
// fresh storage and on storage longer than the result.
TEST_P(EmphasisFreeTable, Utf8WayGivesThePlainWaysText) {
  const BodyCase& c = GetParam();
  const std::string expected = GbkToUtf8(TextWithoutEmphasis(c.body));
  for (std::string utf8 : {std::string(), std::string(c.body.size() + 40, 'x')}) {
    const bool taken = Utf8WithoutEmphasis(c.body, utf8);
    EXPECT_EQ(taken, c.valid);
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
        BodyCase{"JoinedCloseTag", "a</<em>em>b", true},
        BodyCase{"JoinedOpenTag", "<e<em>m>a", true},
        BodyCase{"JoinedAfterOpenTag", "</e<em><em>m>", true},
        // Characters code page 936 lacks, of three and four UTF-8 bytes: GB18030 holds them,
        // the four-byte ones as four bytes whose second and fourth are ASCII digits.
        BodyCase{"Ideograph4DAE", "\xE4\xB6\xAE<em>\xE4\xB6\xAE</em>", true},
        BodyCase{"FourByteCharacters", "\xED\x95\x9C<em>1</em>\xF0\x9F\x98\x80<em>2</em>", true},
        BodyCase{"DoubleByteLatin", "\xC3\xA9<em>e</em>", true},
        BodyCase{"EuroSign", "\xE2\x82\xAC<em>x</em>", true},
        BodyCase{"CombiningMark", "e\xCC\x81<em>x</em>", true},
        BodyCase{"InvalidUtf8", "\xC0\xAF<em>a</em>", false},
        BodyCase{"CutSequence", "a\xE4\xB6<em>b</em>", false},
        // Taking the tag out would join the two halves of "䶮" into a valid character.
        BodyCase{"HalvesAroundATag", "\xE4<em>\xB6\xAE", false},
        BodyCase{"LoneHighBytes", "\xFF<em>a</em>\x80", false},
        // The body ends at its first zero byte, whatever follows.
        BodyCase{"ZeroByte", std::string("a<em>\0b</em>", 12), true},
        BodyCase{"InvalidAfterZeroByte", std::string("a<em>\0\xFF</em>", 12), true},
        BodyCase{"CrAndLfLineEnds", "a\r<em>b</em>\nc\r\n", true}, BodyCase{"Empty", "", true}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST(TextWithoutEmphasis, DecodesThenRemovesEveryOpenTagThenEveryCloseTag) {
  EXPECT_EQ(TextWithoutEmphasis(GbkToUtf8("西游<em>记</em>")), "西游记");
  EXPECT_EQ(TextWithoutEmphasis("a</<em>em>b"), "ab");
  EXPECT_EQ(TextWithoutEmphasis("<e<em>m>a"), "<em>a");
  EXPECT_EQ(TextWithoutEmphasis(std::string("a<em>\0b", 7)), "a");
}

TEST(Utf8WithoutEmphasis, RemovesEveryOpenTagThenEveryCloseTag) {
  std::string utf8;
  ASSERT_TRUE(Utf8WithoutEmphasis("a</<em>em>b<e<em>m>c", utf8));
  EXPECT_EQ(utf8, "ab<em>c");
}

}  // namespace
