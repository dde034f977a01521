// The strict UTF-8 check the engine's subject and the cutting rely on, held against ICU.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <unicode/utf8.h>

namespace {

// ICU's reading: every sequence a well-formed character (a zero byte counts as one).
bool IcuSaysValid(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Every three bytes from a lead of 0x80 or more on, after a Chinese character (so a run of
// three-byte characters is under way) and before ASCII, and alone at the very end.
TEST(IsValidUtf8, AgreesWithIcuOnEveryThreeByteSequence) {
  std::string bytes = "\xE4\xB8\xAD...a";
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int second = 0; second <= 0xFF; ++second) {
      for (int third = 0; third <= 0xFF; ++third) {
        bytes[3] = static_cast<char>(lead);
        bytes[4] = static_cast<char>(second);
        bytes[5] = static_cast<char>(third);
        const std::string_view framed = bytes;
        const std::string_view atEnd = framed.substr(0, 6);
        ASSERT_EQ(IsValidUtf8(framed), IcuSaysValid(framed))
            << lead << ' ' << second << ' ' << third;
        ASSERT_EQ(IsValidUtf8(atEnd), IcuSaysValid(atEnd)) << lead << ' ' << second << ' ' << third;
      }
    }
  }
}

TEST(IsValidUtf8, TellsWellFormedFromIllFormed) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"Empty", "", true},
      {"AsciiWithZero", std::string("a\0b", 3), true},
      {"LongAsciiThenChinese", std::string(40, 'x') + "\xE4\xB8\xAD", true},
      {"FourByte", "\xF0\x9F\x98\x80", true},
      {"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
      {"PastLastCodePoint", "\xF4\x90\x80\x80", false},
      {"OverlongFourByte", "\xF0\x8F\xBF\xBF", false},
      {"FourByteCutShort", "\xF0\x9F\x98", false},
      {"OverlongTwoByte", "\xC1\xBF", false},
      {"StrayByteAfterLongAscii", std::string(40, 'x') + "\xBF", false},
      {"LoneFF", "\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(IcuSaysValid(c.bytes), c.valid);
  }
}

}  // namespace
