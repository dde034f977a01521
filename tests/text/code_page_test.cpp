#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UTF-8 forms written as bytes: "搜索" E6 90 9C E7 B4 A2, "小说" E5 B0 8F E8 AF B4.
const std::string kSearchUtf8 = "\xE6\x90\x9C\xE7\xB4\xA2";
const std::string kNovelUtf8 = "\xE5\xB0\x8F\xE8\xAF\xB4";
// U+FFFD, what invalid input decodes to, as a text.
const std::string kSubstitute = "\x84\x31\xA4\x37";

TEST(GbkToUtf8, ConvertsTextsToUtf8) {
  EXPECT_EQ(GbkToUtf8("搜索"), kSearchUtf8);
  EXPECT_EQ(GbkToUtf8("小说"), kNovelUtf8);
  EXPECT_EQ(GbkToUtf8("plain ASCII 123"), "plain ASCII 123");
  EXPECT_EQ(GbkToUtf8(""), "");
  EXPECT_EQ(GbkToUtf8("\xA2\xE3"), "\xE2\x82\xAC");              // the euro sign
  EXPECT_EQ(GbkToUtf8("\x94\x39\xFC\x36"), "\xF0\x9F\x98\x80");  // an emoji, four bytes
  EXPECT_EQ(GbkToUtf8(std::string("ab\0搜", 5)), "ab");          // a text ends at its zero byte
}

TEST(GbkToUtf8, DecodesWhatIsNoCharacterWithSubstitutes) {
  // 0x80 and 0xFF stand for nothing in GB18030, nor does a lead byte cut off, nor a four-byte
  // form past U+10FFFF.
  EXPECT_EQ(GbkToUtf8("a\x80"), "a\xEF\xBF\xBD");
  EXPECT_EQ(GbkToUtf8("\xFF"
                      "b"),
            "\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(GbkToUtf8("ab\xB0"), "ab\xEF\xBF\xBD");
  EXPECT_EQ(GbkToUtf8("\xE3\x32\x9A\x36"), "\xEF\xBF\xBD");
}

TEST(Utf8ToGbk, ConvertsUtf8BodiesToTexts) {
  EXPECT_EQ(Utf8ToGbk(""), "");
  EXPECT_EQ(Utf8ToGbk(Bytes{}), "");
  EXPECT_EQ(Utf8ToGbk(kSearchUtf8), "搜索");
  EXPECT_EQ(Utf8ToGbk(ToBytes("<p>" + kNovelUtf8 + "</p>")), "<p>小说</p>");
  EXPECT_EQ(Utf8ToGbk("ASCII only"), "ASCII only");
}

// Characters code page 936 lacks are GB18030 characters all the same: nothing becomes "?".
TEST(Utf8ToGbk, KeepsEveryCharacter) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string text;
  };
  const Case cases[] = {
      {"Emoji", "\xF0\x9F\x98\x80!", "\x94\x39\xFC\x36!"},
      {"Hangul", "\xED\x95\x9C", "\x83\x36\x84\x33"},
      {"LetterMark", "\xD8\x9C", "\x81\x31\x82\x38"},
      {"ZeroWidthSpace", "a\xE2\x80\x8Bz", "a\x81\x36\xA4\x37z"},
      {"ByteOrderMark", "\xEF\xBB\xBF<p>", "\x84\x31\x95\x33<p>"},
      {"LastCodePoint", "\xF4\x8F\xBF\xBF", "\xE3\x32\x9A\x35"},
      // "南汉刘䶮传": U+4DAE is outside code page 936 and FE 9F in GB18030.
      {"Ideograph4DAE", "\xE5\x8D\x97\xE6\xB1\x89\xE5\x88\x98\xE4\xB6\xAE\xE4\xBC\xA0",
       "\xC4\xCF\xBA\xBA\xC1\xF5\xFE\x9F\xB4\xAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.text);
    EXPECT_EQ(GbkToUtf8(c.text), c.utf8);
    EXPECT_EQ(WideToGbk(Utf8ToWide(c.utf8)), c.text);
  }
  EXPECT_EQ(WideToText(u"\u2060", kCodePageGbk), "\x81\x36\xAB\x36");  // word joiner
}

TEST(Utf8ToGbk, LiteralsAreTheConvertersBytes) {
  EXPECT_EQ(Utf8ToGbk("\xE5\x8D\x97\xE6\xB1\x89\xE5\x88\x98\xE4\xB6\xAE\xE4\xBC\xA0"),
            "南汉刘䶮传");
  EXPECT_EQ(GbkToUtf8("南汉刘䶮传"),
            "\xE5\x8D\x97\xE6\xB1\x89\xE5\x88\x98\xE4\xB6\xAE\xE4\xBC\xA0");
}

TEST(Utf8ToGbk, LoneSurrogatesAreTheOnlyQuestionMarks) {
  // Lone surrogates are no characters at all: substituted, and the conversion goes on.
  const std::u16string lone{char16_t{0xD800}, u'a', char16_t{0xDC00}};
  EXPECT_EQ(WideToGbk(lone), "?a?");
  EXPECT_EQ(WideToText(lone, kCodePageGbk), "?a?");
  EXPECT_EQ(WideToText(lone, kCodePageUtf8),
            "\xEF\xBF\xBD"
            "a\xEF\xBF\xBD");
}

// No precomposing: a combining mark is a character of its own in GB18030.
TEST(Utf8ToGbk, KeepsCombiningMarksAsTheyCome) {
  EXPECT_EQ(Utf8ToGbk("e\xCC\x81"), "e\x81\x30\xBC\x37");  // e + U+0301
  EXPECT_EQ(WideToGbk(u"e\u0301"), "e\x81\x30\xBC\x37");
  EXPECT_EQ(GbkToUtf8("e\x81\x30\xBC\x37"), "e\xCC\x81");
  EXPECT_EQ(WideToGbk(u"\u00E9\u00FC"), "\xA8\xA6\xA8\xB9");  // "éü", precomposed already
}

TEST(Utf8ToGbk, DecodesInvalidUtf8WithSubstitutes) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a" + kSubstitute + "b"},
      {"a\xE6\x90", "a" + kSubstitute},  // cut short at the end
      {"\xE6\x90"
       "b",
       kSubstitute + "b"},  // cut short before ASCII
      {"\x9C"
       "c",
       kSubstitute + "c"},                                        // a stray continuation byte
      {"\xED\xA0\x80", kSubstitute + kSubstitute + kSubstitute},  // an encoded surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8ToGbk(c.bytes), c.text);
  }
  // An overlong slash must never come out as a slash.
  EXPECT_EQ(Utf8ToGbk("\xC0\xAF").find('/'), std::string::npos);
  EXPECT_EQ(Utf8ToGbk("\xE0\x80\xAF").find('/'), std::string::npos);
}

TEST(Utf8ToGbk, ZeroByteEndsTheText) {
  EXPECT_EQ(Utf8ToGbk(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(Utf8ToGbk(std::string("\0"
                                  "abc",
                                  4)),
            "");
  EXPECT_EQ(Utf8ToGbk(ToBytes(kSearchUtf8 + std::string(1, '\0') + kNovelUtf8)), "搜索");
  EXPECT_EQ(Utf8ToGbk(std::string("\xFF\0\xFF", 3)), kSubstitute);  // on the ICU path too
}

TEST(Utf8ToWide, KeepsEveryUnitWithoutTerminator) {
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(Utf8ToWide(kSearchUtf8), u"搜索");
  EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(Utf8ToWide("a\xFF"), u"a\uFFFD");
}

TEST(TextToWide, EndsWithOneZeroUnit) {
  EXPECT_EQ(TextToWide(""), std::u16string(1, u'\0'));  // two zero bytes
  EXPECT_EQ(TextToWide("搜索", kCodePageGbk), std::u16string(u"搜索\0", 3));
  EXPECT_EQ(TextToWide("搜索", kCodePageAnsi), std::u16string(u"搜索\0", 3));
  EXPECT_EQ(TextToWide("搜索", kCodePageGb18030), std::u16string(u"搜索\0", 3));
  EXPECT_EQ(TextToWide("\x94\x39\xFC\x36", kCodePageGbk), std::u16string(u"\U0001F600\0", 3));
  // Without a code page the text is read as UTF-8.
  EXPECT_EQ(TextToWide(kSearchUtf8), std::u16string(u"搜索\0", 3));
  EXPECT_EQ(TextToWide("abc"), std::u16string(u"abc\0", 4));
}

TEST(WideToText, WritesInTheGivenCodePage) {
  EXPECT_EQ(WideToText(u""), "");
  EXPECT_EQ(WideToText(u"搜索"), "搜索");  // code page 0 is GB18030
  EXPECT_EQ(WideToText(u"搜索", kCodePageGbk), "搜索");
  EXPECT_EQ(WideToText(u"搜索", kCodePageGb18030), "搜索");
  EXPECT_EQ(WideToText(u"搜索", kCodePageUtf8), kSearchUtf8);
  EXPECT_EQ(WideToText(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(WideToText(u"\uD55C"), "\x83\x36\x84\x33");  // Hangul: beyond code page 936
}

// GB18030 is code page 936 byte for byte for every character that holds: each double-byte
// character comes back as the same two bytes through UTF-16 and through UTF-8.
TEST(Gb18030, EveryDoubleByteCharacterRoundTrips) {
  int assigned = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = TextToWide(character, kCodePageGbk);
      if (wide == std::u16string(u"\uFFFD\0", 2)) continue;
      ++assigned;
      ASSERT_EQ(wide.size(), 2u) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(WideToText(wide, kCodePageGbk), character) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(Utf8ToGbk(GbkToUtf8(character)), character) << std::hex << lead << ' ' << trail;
    }
  }
  // Every one of the 126 x 190 double-byte codes is a character (the user-defined areas in
  // the private use area); a converter that knew none would pass the loop above unseen.
  EXPECT_EQ(assigned, 126 * 190);
}

TEST(Gb18030, AsciiRoundTrips) {
  for (int byte = 1; byte < 0x80; ++byte) {
    const std::string character(1, static_cast<char>(byte));
    EXPECT_EQ(GbkToUtf8(character), character) << byte;
    EXPECT_EQ(Utf8ToGbk(character), character) << byte;
  }
}

}  // namespace
