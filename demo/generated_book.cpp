#include "demo/generated_book.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kCharsPerLine = 37;
constexpr int kTitleChars = 4;

std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

using Line = std::array<char, kGeneratedLineBytes>;

// Writes double-byte characters and ASCII into a slot.
struct SlotWriter {
  char* at;
  void Put(unsigned char lead, unsigned char trail) {
    *at++ = static_cast<char>(lead);
    *at++ = static_cast<char>(trail);
  }
  void PutAscii(char c) { *at++ = c; }
  // A character from the first 39 rows of GB2312's level-one hanzi, all of which code page 936
  // holds.
  void PutHanzi(std::uint64_t& state) {
    state = SplitMix64(state);
    Put(static_cast<unsigned char>(0xB0 + state % 39),
        static_cast<unsigned char>(0xA1 + (state >> 8) % 94));
  }
  // Prose of `chars` characters: two full-width spaces, a comma every ninth place, a full
  // stop at the end, then CR LF.
  void PutProse(std::uint64_t& state, int chars) {
    Put(0xA1, 0xA1);  // "　"
    Put(0xA1, 0xA1);
    for (int k = 0; k < chars; ++k) {
      if (k == chars - 1) {
        state = SplitMix64(state);
        Put(0xA1, 0xA3);  // "。"
      } else if (k % 9 == 8 && k < chars - 2) {
        state = SplitMix64(state);
        Put(0xA3, 0xAC);  // "，"
      } else {
        PutHanzi(state);
      }
    }
    PutAscii('\r');
    PutAscii('\n');
  }
};

std::uint64_t ChapterTitleSeed(std::uint64_t number) { return SplitMix64(~number); }

void AppendHeading(std::uint64_t number, std::string& out) {
  const std::string digits = std::to_string(number);
  out += "\xB5\xDA";  // "第"
  out += digits;
  out += "\xD5\xC2";                                 // "章"
  out += digits.size() % 2 == 1 ? " " : "\xA1\xA1";  // keeps the slot in whole pairs
  std::array<char, 2 * kTitleChars> title{};
  SlotWriter writer{title.data()};
  std::uint64_t state = ChapterTitleSeed(number);
  for (int k = 0; k < kTitleChars; ++k) writer.PutHanzi(state);
  out.append(title.data(), title.size());
}

Line ProseLine(std::uint64_t lineNumber) {
  Line line{};
  std::uint64_t state = SplitMix64(lineNumber);
  SlotWriter{line.data()}.PutProse(state, kCharsPerLine);
  return line;
}

// A chapter's first slot: its heading, CR LF, then prose filling the slot.
Line HeadingSlot(std::uint64_t lineNumber) {
  std::string heading;
  AppendHeading(lineNumber / kGeneratedChapterSlots + 1, heading);
  heading += "\r\n";
  Line line{};
  std::copy(heading.begin(), heading.end(), line.begin());
  const int proseChars = static_cast<int>(kGeneratedLineBytes - heading.size() - 4 - 2) / 2;
  std::uint64_t state = SplitMix64(lineNumber);
  SlotWriter{line.data() + heading.size()}.PutProse(state, proseChars);
  return line;
}

Line MakeLine(std::uint64_t lineNumber) {
  return lineNumber % kGeneratedChapterSlots == 0 ? HeadingSlot(lineNumber) : ProseLine(lineNumber);
}

// The book's last slot when the size does not fall on a slot's end: prose cut after a whole
// character, a space if one byte is left over, then CR LF.
Line ShortLine(std::uint64_t lineNumber, size_t length) {
  Line line = ProseLine(lineNumber);
  if (length < 2) {
    line[0] = '\n';
    return line;
  }
  const size_t kept = (length - 2) & ~size_t{1};
  if (kept < length - 2) line[kept] = ' ';
  line[length - 2] = '\r';
  line[length - 1] = '\n';
  return line;
}

}  // namespace

void AppendGeneratedBytes(std::uint64_t offset, std::size_t length, std::uint64_t totalBytes,
                          std::string& out) {
  if (offset >= totalBytes) return;
  std::uint64_t end = offset + std::min<std::uint64_t>(length, totalBytes - offset);
  out.reserve(out.size() + static_cast<size_t>(end - offset));
  while (offset < end) {
    const std::uint64_t lineNumber = offset / kGeneratedLineBytes;
    const std::uint64_t lineStart = lineNumber * kGeneratedLineBytes;
    const Line line = totalBytes - lineStart < kGeneratedLineBytes
                          ? ShortLine(lineNumber, static_cast<size_t>(totalBytes - lineStart))
                          : MakeLine(lineNumber);
    const std::uint64_t from = offset % kGeneratedLineBytes;
    const std::uint64_t count = std::min(kGeneratedLineBytes - from, end - offset);
    out.append(line.data() + from, static_cast<size_t>(count));
    offset += count;
  }
}

std::uint64_t GeneratedChapterCount(std::uint64_t totalBytes) {
  const std::uint64_t wholeSlots = totalBytes / kGeneratedLineBytes;
  return wholeSlots == 0 ? 0 : (wholeSlots - 1) / kGeneratedChapterSlots + 1;
}

std::string GeneratedChapterHeading(std::uint64_t number) {
  std::string heading;
  AppendHeading(number, heading);
  return heading;
}
