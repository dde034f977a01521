#include "core/chapters.h"

#include <algorithm>
#include <array>

namespace {

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the blank at the start of `text` (space, tab, CR, LF, full-width space,
// no-break space, byte order mark), 0 when it starts with none.
std::size_t LeadingBlank(std::string_view text) {
  if (text.empty()) return 0;
  if (IsAsciiBlank(text[0])) return 1;
  if (text.starts_with("\xE3\x80\x80") || text.starts_with("\xEF\xBB\xBF")) return 3;
  if (text.starts_with("\xC2\xA0")) return 2;
  return 0;
}

std::size_t TrailingBlank(std::string_view text) {
  if (text.empty()) return 0;
  if (IsAsciiBlank(text.back())) return 1;
  if (text.ends_with("\xE3\x80\x80") || text.ends_with("\xEF\xBB\xBF")) return 3;
  if (text.ends_with("\xC2\xA0")) return 2;
  return 0;
}

std::string_view TrimStart(std::string_view text) {
  while (const std::size_t blank = LeadingBlank(text)) text.remove_prefix(blank);
  return text;
}

std::string_view TrimEnd(std::string_view text) {
  while (const std::size_t blank = TrailingBlank(text)) text.remove_suffix(blank);
  return text;
}

// The code points of valid UTF-8, at most `limit` of them; nothing when there are more or the
// bytes are not UTF-8.
std::optional<std::u32string> CodePoints(std::string_view utf8, std::size_t limit) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    if (points.size() == limit) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    if (length == 0 || i + length > utf8.size()) return std::nullopt;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

constexpr char32_t kDi = 0x7B2C;  // 第
constexpr char32_t kHe = 0x5408;  // 合

struct UnitName {
  char32_t character;
  HeadingUnit unit;
};
constexpr UnitName kUnits[] = {
    {0x7AE0, HeadingUnit::kChapter},     // 章
    {0x56DE, HeadingUnit::kEpisode},     // 回
    {0x8282, HeadingUnit::kSection},     // 节
    {0x7BC0, HeadingUnit::kSection},     // 節
    {0x5377, HeadingUnit::kVolume},      // 卷
    {0x96C6, HeadingUnit::kCollection},  // 集
    {0x90E8, HeadingUnit::kPart},        // 部
};

// Headings without a number, each two characters.
constexpr std::array<char32_t, 2> kUnnumbered[] = {
    {0x5E8F, 0x7AE0},  // 序章
    {0x6954, 0x5B50},  // 楔子
    {0x5F15, 0x5B50},  // 引子
    {0x5C3E, 0x58F0},  // 尾声
    {0x5C3E, 0x8072},  // 尾聲
    {0x540E, 0x8BB0},  // 后记
    {0x5F8C, 0x8A18},  // 後記
    {0x756A, 0x5916},  // 番外
};

struct Numeral {
  char32_t character;
  int value;  // 0-9 a digit; 10, 100, 1000, 10000 a unit
};
constexpr Numeral kChineseNumerals[] = {
    {0x96F6, 0},      // 零
    {0x3007, 0},      // 〇
    {0x4E00, 1},      // 一
    {0x58F9, 1},      // 壹
    {0x4E8C, 2},      // 二
    {0x8D30, 2},      // 贰
    {0x8CB3, 2},      // 貳
    {0x4E24, 2},      // 两
    {0x5169, 2},      // 兩
    {0x4E09, 3},      // 三
    {0x53C1, 3},      // 叁
    {0x53C3, 3},      // 參
    {0x56DB, 4},      // 四
    {0x8086, 4},      // 肆
    {0x4E94, 5},      // 五
    {0x4F0D, 5},      // 伍
    {0x516D, 6},      // 六
    {0x9646, 6},      // 陆
    {0x9678, 6},      // 陸
    {0x4E03, 7},      // 七
    {0x67D2, 7},      // 柒
    {0x516B, 8},      // 八
    {0x634C, 8},      // 捌
    {0x4E5D, 9},      // 九
    {0x7396, 9},      // 玖
    {0x5341, 10},     // 十
    {0x62FE, 10},     // 拾
    {0x767E, 100},    // 百
    {0x4F70, 100},    // 佰
    {0x5343, 1000},   // 千
    {0x4EDF, 1000},   // 仟
    {0x4E07, 10000},  // 万
    {0x842C, 10000},  // 萬
};

// Longest numeral read, in characters.
constexpr std::size_t kMaxNumeralCharacters = 12;

// A title that follows a heading directly, without a space or punctuation, only this long.
constexpr std::size_t kMaxTightHeadingCharacters = 30;

int ArabicDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= 0xFF10 && c <= 0xFF19) return static_cast<int>(c - 0xFF10);  // ０-９
  return -1;
}

int ChineseNumeral(char32_t c) {
  for (const Numeral& numeral : kChineseNumerals) {
    if (numeral.character == c) return numeral.value;
  }
  return -1;
}

bool IsNumeral(char32_t c) { return ArabicDigit(c) >= 0 || ChineseNumeral(c) >= 0; }

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0; }

// What may stand between a heading's mark and its title.
bool IsSeparator(char32_t c) {
  static constexpr char32_t kSeparators[] = {
      U':',   U'.', U'-', U'_', U'(', U'[', U'<', U'"', U'\'',
      0xFF1A,  // ：
      0x3001,  // 、
      0xFF0E,  // ．
      0x00B7,  // ·
      0x30FB,  // ・
      0x2014,  // —
      0x2013,  // –
      0xFF08,  // （
      0x3010,  // 【
      0x300C,  // 「
      0x300E,  // 『
      0x300A,  // 《
      0x3014,  // 〔
      0x201C,  // “
      0xFF3B,  // ［
  };
  return IsSpace(c) ||
         std::find(std::begin(kSeparators), std::end(kSeparators), c) != std::end(kSeparators);
}

bool IsSentencePunctuation(char32_t c) {
  static constexpr char32_t kPunctuation[] = {
      U',',   U'!', U'?', U';',
      0x3002,  // 。
      0xFF0C,  // ，
      0xFF01,  // ！
      0xFF1F,  // ？
      0xFF1B,  // ；
      0x2026,  // …
  };
  return std::find(std::begin(kPunctuation), std::end(kPunctuation), c) != std::end(kPunctuation);
}

// Whether what follows a heading's mark (from `at` on) leaves the line a heading.
bool TitleFits(const std::u32string& line, std::size_t at) {
  if (at == line.size() || IsSeparator(line[at])) return true;
  if (line.size() > kMaxTightHeadingCharacters) return false;
  return std::none_of(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(),
                      IsSentencePunctuation);
}

std::optional<std::int64_t> ArabicValue(const std::u32string& numeral) {
  std::int64_t value = 0;
  for (char32_t c : numeral) {
    const int digit = ArabicDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 10 + digit;
    if (value > kMaxChapterNumber) return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> ChineseValue(const std::u32string& numeral) {
  std::vector<int> values;
  for (char32_t c : numeral) {
    const int value = ChineseNumeral(c);
    if (value < 0) return std::nullopt;
    values.push_back(value);
  }
  const bool hasUnits = std::any_of(values.begin(), values.end(), [](int v) { return v >= 10; });
  std::int64_t total = 0;
  if (!hasUnits) {  // digit by digit: 一〇五
    for (int digit : values) {
      total = total * 10 + digit;
      if (total > kMaxChapterNumber) return std::nullopt;
    }
    return total;
  }
  std::int64_t section = 0;  // below ten thousand
  int pending = -1;          // a digit not yet multiplied by a unit
  int lastUnit = 10'000;     // units inside a section go down: 千, 百, 十
  bool tenThousands = false;
  for (int value : values) {
    if (value < 10) {
      if (pending > 0) return std::nullopt;  // two digits in a row: "二三十"
      pending = value;
      continue;
    }
    if (value == 10'000) {
      if (tenThousands) return std::nullopt;
      total = (section + std::max(pending, 0)) * 10'000;
      if (total == 0) return std::nullopt;
      section = 0;
      pending = -1;
      lastUnit = 10'000;
      tenThousands = true;
      continue;
    }
    if (pending == 0) pending = -1;  // 零 only holds a place: 一千零十
    if (value >= lastUnit) return std::nullopt;
    // 十 alone counts one ten: 十二, 一百十.
    if (pending < 0 && value != 10) return std::nullopt;
    section += static_cast<std::int64_t>(pending < 0 ? 1 : pending) * value;
    pending = -1;
    lastUnit = value;
  }
  total += section + std::max(pending, 0);
  if (total > kMaxChapterNumber) return std::nullopt;
  return total;
}

std::optional<std::int64_t> NumeralValue(const std::u32string& numeral) {
  if (numeral.empty() || numeral.size() > kMaxNumeralCharacters) return std::nullopt;
  if (ArabicDigit(numeral[0]) >= 0) return ArabicValue(numeral);
  return ChineseValue(numeral);
}

void SkipSpaces(const std::u32string& line, std::size_t& at) {
  while (at < line.size() && IsSpace(line[at])) ++at;
}

struct NumberedMark {
  HeadingUnit unit;
  std::int64_t number;
  std::size_t end;  // where the mark ends
};

// 第 + number + unit at `at`.
std::optional<NumberedMark> ReadNumberedMark(const std::u32string& line, std::size_t at) {
  if (at >= line.size() || line[at] != kDi) return std::nullopt;
  SkipSpaces(line, ++at);
  const std::size_t begin = at;
  while (at < line.size() && IsNumeral(line[at])) ++at;
  const std::optional<std::int64_t> number = NumeralValue(line.substr(begin, at - begin));
  if (!number) return std::nullopt;
  SkipSpaces(line, at);
  if (at == line.size()) return std::nullopt;
  for (const UnitName& name : kUnits) {
    if (name.character != line[at]) continue;
    // 第二回合 is a round of a fight, not an episode.
    if (name.unit == HeadingUnit::kEpisode && at + 1 < line.size() && line[at + 1] == kHe) {
      return std::nullopt;
    }
    return NumberedMark{name.unit, *number, at + 1};
  }
  return std::nullopt;
}

bool IsVolumeLike(HeadingUnit unit) {
  return unit == HeadingUnit::kVolume || unit == HeadingUnit::kCollection ||
         unit == HeadingUnit::kPart;
}

// Whether the text starts with a character a heading starts with: 第, or the first of 序章,
// 楔子, 引子, 尾声, 后记, 後記, 番外. Most lines are prose and stop here.
bool MayStartHeading(std::string_view text) {
  static constexpr std::string_view kFirst[] = {
      "\xE7\xAC\xAC",  // 第
      "\xE5\xBA\x8F",  // 序
      "\xE6\xA5\x94",  // 楔
      "\xE5\xBC\x95",  // 引
      "\xE5\xB0\xBE",  // 尾
      "\xE5\x90\x8E",  // 后
      "\xE5\xBE\x8C",  // 後
      "\xE7\x95\xAA",  // 番
  };
  if (text.size() < 3) return false;
  const std::string_view first = text.substr(0, 3);
  return std::find(std::begin(kFirst), std::end(kFirst), first) != std::end(kFirst);
}

}  // namespace

std::optional<std::int64_t> ChapterNumberValue(std::string_view numeralUtf8) {
  const std::optional<std::u32string> points = CodePoints(numeralUtf8, kMaxNumeralCharacters);
  if (!points) return std::nullopt;
  return NumeralValue(*points);
}

std::optional<ChapterHeading> FindChapterHeading(std::string_view lineUtf8) {
  std::string_view text = TrimStart(lineUtf8);
  if (!MayStartHeading(text)) return std::nullopt;
  text = TrimEnd(text);
  const std::optional<std::u32string> line = CodePoints(text, kMaxHeadingCharacters);
  if (!line) return std::nullopt;
  if (const std::optional<NumberedMark> mark = ReadNumberedMark(*line, 0)) {
    if (!TitleFits(*line, mark->end)) return std::nullopt;
    ChapterHeading heading{text, mark->unit, mark->number};
    if (IsVolumeLike(mark->unit)) {
      // "第一卷 第三章 ...": the chapter counts.
      std::size_t at = mark->end;
      while (at < line->size() && IsSeparator((*line)[at])) ++at;
      const std::optional<NumberedMark> inner = ReadNumberedMark(*line, at);
      if (inner && (inner->unit == HeadingUnit::kChapter || inner->unit == HeadingUnit::kEpisode) &&
          TitleFits(*line, inner->end)) {
        heading.unit = inner->unit;
        heading.number = inner->number;
      }
    }
    return heading;
  }
  for (const auto& name : kUnnumbered) {
    if (line->size() < 2 || (*line)[0] != name[0] || (*line)[1] != name[1]) continue;
    if (!TitleFits(*line, 2)) return std::nullopt;
    return ChapterHeading{text, HeadingUnit::kNone, 0};
  }
  return std::nullopt;
}

ChapterReport ChapterCounter::Report() const {
  ChapterReport report;
  report.count = numbers_.size();
  std::vector<std::int64_t> sorted = numbers_;
  std::sort(sorted.begin(), sorted.end());
  std::int64_t expected = 1;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const std::int64_t number = sorted[i];
    if (i > 0 && sorted[i - 1] == number) {
      if (i < 2 || sorted[i - 2] != number) {
        ++report.duplicatedTotal;
        if (report.duplicated.size() < kMaxListedNumbers) report.duplicated.push_back(number);
      }
      continue;
    }
    if (number < expected) continue;
    report.missingTotal += static_cast<std::uint64_t>(number - expected);
    for (std::int64_t m = expected; m < number && report.missing.size() < kMaxListedNumbers; ++m) {
      report.missing.push_back(m);
    }
    expected = number + 1;
  }
  return report;
}

std::string NumberRanges(const std::vector<std::int64_t>& ascending) {
  std::string text;
  for (std::size_t i = 0; i < ascending.size();) {
    std::size_t last = i;
    while (last + 1 < ascending.size() && ascending[last + 1] == ascending[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(ascending[i]);
    if (last > i) {
      text += '-';
      text += std::to_string(ascending[last]);
    }
    i = last + 1;
  }
  return text;
}
