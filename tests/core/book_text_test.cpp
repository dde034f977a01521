// Reading a book's bytes as UTF-8: which encoding they are taken in, every character kept,
// every byte that is no character counted, and the same result however the bytes are cut
// into pieces.
#include "core/book_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

struct DecodeCase {
  const char* label;
  std::string bytes;  // narrow literals here are GB18030
  BookEncoding encoding;
  std::string utf8;
  std::uint64_t undecodable;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesEveryCharacterAndCountsWhatIsNone) {
  const DecodeCase& c = GetParam();
  const BookEncoding encoding = DetectBookEncoding(c.bytes);
  EXPECT_EQ(encoding, c.encoding);
  std::uint64_t undecodable = 99;
  EXPECT_EQ(DecodeBookText(c.bytes, encoding, &undecodable), c.utf8);
  EXPECT_EQ(undecodable, c.undecodable);
}

// The decoder holds back a character cut between pieces, the GB18030 text after the last line
// feed, and what ICU is in the middle of: every cut of the bytes gives the same text.
TEST_P(Decoding, AnyCutIntoPiecesGivesTheSameText) {
  const DecodeCase& c = GetParam();
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    for (std::size_t second = cut; second <= c.bytes.size(); ++second) {
      BookDecoder decoder(c.encoding);
      std::string utf8;
      const std::string_view bytes = c.bytes;
      ASSERT_TRUE(decoder.Add(bytes.substr(0, cut), utf8));
      ASSERT_TRUE(decoder.Add(bytes.substr(cut, second - cut), utf8));
      ASSERT_TRUE(decoder.Add(bytes.substr(second), utf8));
      ASSERT_TRUE(decoder.Finish(utf8));
      EXPECT_EQ(utf8, c.utf8) << "cut at " << cut << " and " << second;
      EXPECT_EQ(decoder.UndecodableBytes(), c.undecodable) << "cut at " << cut << " and " << second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    ::testing::Values(
        DecodeCase{"Gb18030", "南汉刘䶮传\r\n第一章", BookEncoding::kGb18030,
                   U8(u8"南汉刘䶮传\r\n第一章"), 0},
        // U+20000 is four bytes in GB18030 (95 32 82 36) and in UTF-8.
        DecodeCase{"OutsideTheBasicPlane", "字\x95\x32\x82\x36\n", BookEncoding::kGb18030,
                   "\xE5\xAD\x97\xF0\xA0\x80\x80\n", 0},
        DecodeCase{"LineEndsKept", "甲\r\n乙\r丙\n\n丁", BookEncoding::kGb18030,
                   U8(u8"甲\r\n乙\r丙\n\n丁"), 0},
        DecodeCase{"ZeroBytesKept", "第\0章\nx"s, BookEncoding::kGb18030,
                   U8(u8"第") + std::string(1, '\0') + U8(u8"章\nx"), 0},
        DecodeCase{"Utf8ByteOrderMarkDropped", "\xEF\xBB\xBF" + U8(u8"书\r\n"), BookEncoding::kUtf8,
                   U8(u8"书\r\n"), 0},
        DecodeCase{"ValidUtf8", U8(u8"第一章 书\n"), BookEncoding::kUtf8, U8(u8"第一章 书\n"), 0},
        DecodeCase{"Utf8CutShortAtTheEnd", U8(u8"书") + "\xE4\xB8", BookEncoding::kUtf8,
                   U8(u8"书\uFFFD"), 2},
        DecodeCase{"BadBytesAfterAUtf8Mark", "\xEF\xBB\xBF" + U8(u8"书") + "\xFF\n",
                   BookEncoding::kUtf8, U8(u8"书\uFFFD\n"), 1},
        DecodeCase{"Gb18030ByteOrderMarkDropped", "\x84\x31\x95\x33书", BookEncoding::kGb18030,
                   U8(u8"书"), 0},
        DecodeCase{"SingleBadBytes", "第\x80章\xFF\n", BookEncoding::kGb18030,
                   U8(u8"第\uFFFD章\uFFFD\n"), 2},
        // 84 31 A5 30 is shaped like a character but stands for none.
        DecodeCase{"UnassignedFourBytes", "a\x84\x31\xA5\x30z", BookEncoding::kGb18030,
                   U8(u8"a\uFFFDz"), 4},
        DecodeCase{"LeadByteAtTheEnd", "第一\xB5", BookEncoding::kGb18030, U8(u8"第一\uFFFD"), 1},
        DecodeCase{"LeadByteBeforeALineFeed", "\xB5\n章", BookEncoding::kGb18030,
                   U8(u8"\uFFFD\n章"), 1},
        DecodeCase{"AsciiIsUtf8", "plain text\n", BookEncoding::kUtf8, "plain text\n", 0},
        DecodeCase{"Empty", "", BookEncoding::kUtf8, "", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A line longer than the decoder holds back is decoded without waiting for its end, and
// still comes out whole, bad bytes counted once.
TEST(BookDecoder, ALineWithoutLineFeedsLongerThanAMebibyte) {
  std::string bytes;
  while (bytes.size() < 3 * 1024 * 1024) bytes += "书";
  // Two bytes that start no character, where the first mebibyte ends.
  bytes[1024 * 1024] = '\x80';
  bytes[1024 * 1024 + 1] = '\x80';
  std::string expected;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    expected += i == 1024 * 1024 ? U8(u8"\uFFFD\uFFFD") : U8(u8"书");
  }
  BookDecoder decoder(BookEncoding::kGb18030);
  std::string utf8;
  const std::string_view view = bytes;
  for (std::size_t at = 0; at < view.size(); at += 99'999) {
    ASSERT_TRUE(decoder.Add(view.substr(at, 99'999), utf8));
  }
  ASSERT_TRUE(decoder.Finish(utf8));
  EXPECT_EQ(utf8.size(), expected.size());
  EXPECT_TRUE(utf8 == expected);
  EXPECT_EQ(decoder.UndecodableBytes(), 2u);
}

// Telling GB18030 from UTF-8 needs no more of the book than its first Chinese character.
TEST(BookEncodingDetector, DecidesGb18030AtTheFirstCharacterThatIsNoUtf8) {
  BookEncodingDetector detector;
  detector.Add("Chapter one: ");
  EXPECT_FALSE(detector.Decided());
  detector.Add("第一章");
  EXPECT_TRUE(detector.Decided());
  EXPECT_EQ(detector.Result(), BookEncoding::kGb18030);

  BookEncodingDetector marked;
  marked.Add("\xEF\xBB");
  marked.Add("\xBF\xFF");  // a UTF-8 mark decides, whatever follows
  EXPECT_TRUE(marked.Decided());
  EXPECT_EQ(marked.Result(), BookEncoding::kUtf8);
}

}  // namespace
