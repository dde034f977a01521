#pragma once
// Chapter headings in a book's text, and the count of its numbered chapters with the gaps and
// repeats in their numbering, so an incomplete book shows. Lines are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a numbered heading counts: 第N章, 第N回, 第N节 (or 節), 第N卷, 第N集, 第N部.
enum class HeadingUnit { kNone, kChapter, kEpisode, kSection, kVolume, kCollection, kPart };

struct ChapterHeading {
  std::string_view text;  // the line without the blanks around it (a view into the line)
  HeadingUnit unit = HeadingUnit::kNone;  // kNone: 序章, 楔子, 引子, 尾声, 后记, 番外
  std::int64_t number = 0;                // of a numbered heading
  // The headings the chapter count is made of: 第N章 and 第N回 (also after a volume's
  // heading on the same line, as in "第一卷 第三章 ...").
  bool Counted() const { return unit == HeadingUnit::kChapter || unit == HeadingUnit::kEpisode; }
};

// Largest chapter number read; a larger one makes the line no heading.
inline constexpr std::int64_t kMaxChapterNumber = 9'999'999;

// Longest heading line, in characters without the blanks around it.
inline constexpr std::size_t kMaxHeadingCharacters = 60;

// The value of a chapter number written in ASCII or full-width digits ("12", "０１") or in
// Chinese numerals, with units ("一百零五", "十二", "两千", financial and traditional forms
// too) or digit by digit ("一〇五"). Nothing when it is neither, mixes the two, or is above
// kMaxChapterNumber.
std::optional<std::int64_t> ChapterNumberValue(std::string_view numeralUtf8);

// The heading `lineUtf8` (without its line end) is, if it is one: blanks (spaces, tabs,
// full-width spaces) around it are ignored, and what is left starts with 第 + a number + one of
// 章回节節卷集部, or with 序章, 楔子, 引子, 尾声 (尾聲), 后记 (後記) or 番外. A title may follow
// after a space or punctuation; one that follows directly must be short and hold no sentence
// punctuation, so prose such as "第二回合，他..." is no heading. At most
// kMaxHeadingCharacters characters.
std::optional<ChapterHeading> FindChapterHeading(std::string_view lineUtf8);

// Numbers listed in a report, at most; the totals still count every one.
inline constexpr std::size_t kMaxListedNumbers = 1000;

// The chapters found and the numbering's gaps and repeats.
struct ChapterReport {
  std::uint64_t count = 0;  // counted headings (第N章, 第N回)
  // Numbers from 1 to the highest found that no heading has, ascending (the first
  // kMaxListedNumbers of them).
  std::vector<std::int64_t> missing;
  // Numbers that more than one heading has, ascending, each once (the first kMaxListedNumbers).
  std::vector<std::int64_t> duplicated;
  std::uint64_t missingTotal = 0;
  std::uint64_t duplicatedTotal = 0;
};

// Collects the numbers of counted headings, in any order.
class ChapterCounter {
 public:
  void Add(std::int64_t number) { numbers_.push_back(number); }
  void Add(const ChapterHeading& heading) {
    if (heading.Counted()) Add(heading.number);
  }
  ChapterReport Report() const;

 private:
  std::vector<std::int64_t> numbers_;
};

// Ascending numbers as short ASCII ranges: "57, 60-62, 70".
std::string NumberRanges(const std::vector<std::int64_t>& ascending);
