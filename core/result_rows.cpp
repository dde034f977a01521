#include "core/result_rows.h"

#include <ostream>
#include <string_view>
#include <utility>

#include "core/site_profile.h"
#include "text/code_page.h"
#include "text/emphasis_free.h"
#include "text/regex_object.h"

namespace {

// The tags removed and the result pattern run. A body of valid UTF-8 loses its tags byte by
// byte straight into the engine's subject; any other is decoded and cleaned the plain way.
bool SearchWithoutTags(RegexObject& regex, std::string_view pattern, std::string_view bodyUtf8,
                       std::string* cleanedUtf8) {
  bool valid = false;
  const bool ran = regex.SearchUtf8(pattern, [&](std::string& utf8) {
    valid = Utf8WithoutEmphasis(bodyUtf8, utf8);
    if (!valid) utf8.clear();  // nothing to search: the plain way follows
    if (valid && cleanedUtf8) cleanedUtf8->assign(utf8);
  });
  if (valid) return ran;
  const std::string text = TextWithoutEmphasis(bodyUtf8);
  if (cleanedUtf8) *cleanedUtf8 = GbkToUtf8(text);
  return regex.Search(pattern, text);
}

}  // namespace

ResultRow::ResultRow(std::initializer_list<std::string_view> cells) {
  for (const std::string_view cell : cells) push_back(cell);
}

void ResultRow::push_back(std::string_view cell) {
  text_.append(cell);
  EndCell();
}

void ResultRow::EndCell() {
  if (count_ < kMaxCells) {
    ends_[count_++] = static_cast<std::uint32_t>(text_.size());
  } else {
    text_.resize(count_ > 0 ? ends_[count_ - 1] : 0);
  }
}

std::string_view ResultRow::Cell(size_t column) const {
  if (column >= count_) return {};
  const size_t start = column > 0 ? ends_[column - 1] : 0;
  return std::string_view(text_).substr(start, ends_[column] - start);
}

std::ostream& operator<<(std::ostream& out, const ResultRow& row) {
  out << '{';
  for (size_t column = 0; column < row.size(); ++column) {
    out << (column > 0 ? ", \"" : "\"") << row.Cell(column) << '"';
  }
  return out << '}';
}

std::vector<std::string> ResultRow::Cells() const {
  std::vector<std::string> cells;
  cells.reserve(count_);
  for (size_t column = 0; column < count_; ++column) cells.emplace_back(Cell(column));
  return cells;
}

std::vector<ResultRow> CutResultRows(RegexObject& regex, std::string_view resultPattern,
                                     std::string_view bodyUtf8, std::string* cleanedUtf8) {
  std::vector<ResultRow> rows;
  if (!SearchWithoutTags(regex, resultPattern, bodyUtf8, cleanedUtf8)) return rows;
  const int count = regex.MatchCount();
  rows.resize(static_cast<size_t>(count));
  size_t lastSize = 0;
  for (int match = 1; match <= count; ++match) {
    ResultRow& row = rows[static_cast<size_t>(match - 1)];
    // Rows are alike in size: room for the last one's cells and some spare spares regrowing.
    row.Text().reserve(lastSize + lastSize / 2);
    for (int submatch = 1; submatch <= kResultColumns; ++submatch) {
      regex.AppendSubmatchText(match, submatch, row.Text());
      row.EndCell();
    }
    lastSize = row.Text().size();
  }
  return rows;
}
