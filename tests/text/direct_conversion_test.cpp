#include "text/direct_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"
#include "text/icu_converter.h"

// The one-pass conversions are a shortcut: whenever they accept a text they must give exactly
// the bytes of the ICU path they stand in for, and with GB18030 they accept every valid one.
namespace {

std::string IcuGbkToUtf8(const std::string& text) {
  return EncodeWith(ConverterFor(kCodePageUtf8), DecodeWith(ConverterFor(kCodePageGb18030), text));
}

std::string IcuUtf8ToGbk(const std::string& utf8) {
  return EncodeWith(ConverterFor(kCodePageGb18030), DecodeWith(ConverterFor(kCodePageUtf8), utf8));
}

std::string Utf8Of(char32_t c) {
  std::u16string wide;
  if (c > 0xFFFF) {
    wide = {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
  } else {
    wide = {static_cast<char16_t>(c)};
  }
  return EncodeWith(ConverterFor(kCodePageUtf8), wide);
}

std::string Direct(bool (*convert)(std::string_view, std::string&), const std::string& input) {
  std::string out = "kept";  // both append
  if (!convert(input, out)) return "declined";
  return out.substr(4);
}

}  // namespace

// Every Unicode scalar value, the supplementary planes included, in runs of 4096 between
// ASCII so that the ASCII copies and every kind of character step take part: UTF-8 -> text
// gives ICU's bytes, and the text comes back as the same UTF-8.
TEST(DirectConversion, AgreesWithIcuOnEveryScalarValue) {
  for (char32_t first = 0; first <= 0x10FFFF; first += 4096) {
    std::string utf8;
    for (char32_t c = first; c < first + 4096; ++c) {
      if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) continue;
      utf8 += Utf8Of(c);
      if (c % 7 == 0) utf8 += "<a>";
    }
    SCOPED_TRACE(testing::Message() << "from U+" << std::hex << static_cast<unsigned>(first));
    const std::string text = IcuUtf8ToGbk(utf8);
    ASSERT_EQ(IcuGbkToUtf8(text), utf8) << "ICU itself does not round-trip";
    ASSERT_EQ(Direct(DirectUtf8ToGbk, utf8), text);
    ASSERT_EQ(Direct(DirectGbkToUtf8, text), utf8);
    ASSERT_EQ(Utf8ToGbk(utf8), text);
    ASSERT_EQ(GbkToUtf8(text), utf8);
  }
}

// Every double-byte code and every four-byte code of the BMP's range and past it, each alone
// between ASCII: where the shortcut takes it, it gives ICU's UTF-8; the public conversion
// gives ICU's UTF-8 for all of them (substitutes for the codes that stand for nothing).
TEST(DirectConversion, AgreesWithIcuOnEveryMultiByteCode) {
  int taken = 0;
  const auto check = [&](const std::string& character) {
    const std::string text = "a" + character + "z";
    const std::string icu = IcuGbkToUtf8(text);
    const std::string direct = Direct(DirectGbkToUtf8, text);
    if (direct != "declined") {
      ++taken;
      ASSERT_EQ(direct, icu) << testing::PrintToString(character);
    }
    ASSERT_EQ(GbkToUtf8(text), icu) << testing::PrintToString(character);
  };
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      check({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  EXPECT_EQ(taken, 126 * 190);
  // 81 30 81 30 to 8F 39 FE 39: the BMP's four-byte characters end at 84 31 A4 39.
  taken = 0;
  for (int b1 = 0x81; b1 <= 0x8F; ++b1) {
    for (int b2 = 0x30; b2 <= 0x39; ++b2) {
      for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (int b4 = 0x30; b4 <= 0x39; ++b4) {
          check({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                 static_cast<char>(b4)});
        }
      }
    }
  }
  EXPECT_EQ(taken, 39420);
}

TEST(DirectConversion, DeclinesInvalidInput) {
  struct Case {
    const char* name;
    bool fromUtf8;
    std::string input;
  };
  const Case cases[] = {
      {"OverlongSlash", true, "\xC0\xAF"},
      {"EncodedSurrogate", true, "\xED\xA0\x80"},
      {"PastTheLastCodePoint", true, "\xF4\x90\x80\x80"},
      {"CutShort", true, "a\xE6\x90"},
      {"StrayContinuation", true, "\x9C"},
      {"LeadByteCutOff", false, "a\x81"},
      {"LoneHighBytes", false, "\x80\xFF"},
      {"FourByteCutShort", false, "\x81\x30\x81"},
      {"FourBytePastU10FFFF", false, "\xE3\x32\x9A\x36"},
      {"FourByteBetweenRanges", false, "\x84\x31\xA5\x30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    EXPECT_FALSE(c.fromUtf8 ? DirectUtf8ToGbk(c.input, out) : DirectGbkToUtf8(c.input, out));
    EXPECT_EQ(out, "kept");
  }
}

// A character that grows (two UTF-8 bytes, four GB18030 bytes) at the very end of a long
// input, after the room kept for the input's own size has run out.
TEST(DirectConversion, GrowsForFourByteCharacters) {
  std::string utf8;
  for (int i = 0; i < 1000; ++i) utf8 += "\xC2\x80";  // U+0080: 81 30 81 30
  std::string text;
  ASSERT_TRUE(DirectUtf8ToGbk(utf8, text));
  ASSERT_EQ(text.size(), 4000u);
  EXPECT_EQ(text.substr(3996), "\x81\x30\x81\x30");
  EXPECT_EQ(text, IcuUtf8ToGbk(utf8));
}
