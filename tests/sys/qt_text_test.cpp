/*
 * Checks ToQString and FromQString, which convert between byte strings in code page 936 and
 * QString, on known characters, on a byte-exact round trip, on characters that need GB18030's
 * four-byte forms, and on a zero byte inside the input.
 */
#include "sys/qt_text.h"

#include <gtest/gtest.h>

namespace {

TEST(QtText, CodePage936TextsBecomeTheirCharacters) {
  EXPECT_EQ(ToQString("搜索"), QString::fromUtf8("\xE6\x90\x9C\xE7\xB4\xA2"));
  EXPECT_EQ(ToQString("次数：0"), QString::fromUtf8("\xE6\xAC\xA1\xE6\x95\xB0\xEF\xBC\x9A"
                                                    "0"));
  EXPECT_EQ(ToQString(""), QString());
}

TEST(QtText, RoundTripsByteForByte) {
  for (const std::string text : {"超级列表框1", "a b\tc", "　全角　", "<em>x</em>", ""}) {
    EXPECT_EQ(FromQString(ToQString(text)), text);
  }
}

TEST(QtText, CharactersOutsideCodePage936AreKept) {
  // A Hangul syllable, four bytes in GB18030.
  const std::string text =
      "a\x83\x36\x84\x33"
      "b";
  EXPECT_EQ(FromQString(QString::fromUtf8("a\xED\x95\x9C"
                                          "b")),
            text);
  EXPECT_EQ(ToQString(text), QString::fromUtf8("a\xED\x95\x9C"
                                               "b"));
}

TEST(QtText, StopsAtTheFirstZeroByte) {
  // The length-5 constructor keeps the zero byte inside the std::string, so it is ToQString that
  // must cut the text there.
  EXPECT_EQ(ToQString(std::string("ab\0cd", 5)), QString("ab"));
}

}  // namespace
