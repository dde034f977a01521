#pragma once
// Cutting a search answer into result rows.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class RegexObject;

// One result's cells, in column order: name, author, introduction, book page address, size,
// date. The cells lie one after another in one buffer, so a row costs one allocation however
// many cells it has; it holds up to kMaxCells of them (a cell added past that is dropped).
class ResultRow {
 public:
  static constexpr size_t kMaxCells = 8;

  ResultRow() = default;
  ResultRow(std::initializer_list<std::string_view> cells);

  void push_back(std::string_view cell);
  // For writers that put a cell's text in place: append it to Text(), then call EndCell().
  std::string& Text() { return text_; }
  void EndCell();

  size_t size() const { return count_; }
  std::string_view Cell(size_t column) const;
  // A copy of cell `column`; "" outside the cells.
  std::string operator[](size_t column) const { return std::string(Cell(column)); }
  // The cells as separate texts.
  std::vector<std::string> Cells() const;

  bool operator==(const ResultRow&) const = default;

 private:
  std::string text_;
  std::array<std::uint32_t, kMaxCells> ends_{};
  size_t count_ = 0;
};

// The cells in braces, each in quotes, as they are (for test failures).
std::ostream& operator<<(std::ostream& out, const ResultRow& row);

// Cuts the answer's body `bodyUtf8` (as the site sent it, UTF-8) into rows: the body decoded
// into a code page 936 text (Utf8ToGbk), every "<em>" and then every "</em>" taken out (exact
// letter case; the site marks the keyword in titles with them), then the result pattern run
// `resultPattern` run
// over it with `regex` (letter case ignored, every match): one row per match in match order,
// its cells the submatches 1 to 6 in code page 936. No rows when nothing matches or the search
// fails. `regex` keeps the search. `cleanedUtf8`, when given, receives the cleaned text in
// UTF-8; it may be the string `bodyUtf8` views.
std::vector<ResultRow> CutResultRows(RegexObject& regex, std::string_view resultPattern,
                                     std::string_view bodyUtf8, std::string* cleanedUtf8 = nullptr);
