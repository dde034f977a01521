#include <gtest/gtest.h>

#include <string>

// The whole program relies on narrow literals being GB18030 bytes: those of code page 936
// for every character that holds, and four bytes for the others.
TEST(Charset, LiteralsAreGb18030) {
  const std::string search = "搜索";
  EXPECT_EQ(search, std::string("\xCB\xD1\xCB\xF7"));
  EXPECT_EQ(std::string("引号"), std::string("\xD2\xFD\xBA\xC5"));
  EXPECT_EQ(std::string("　"), std::string("\xA1\xA1"));  // full-width space
  EXPECT_EQ(std::string("€"), std::string("\xA2\xE3"));
  EXPECT_EQ(std::string("한"), std::string("\x83\x36\x84\x33"));  // Hangul, U+D55C
}
