#include "app/result_rows.h"

#include <string_view>
#include <utility>

#include "text/code_page.h"
#include "text/emphasis_free.h"
#include "text/regex_object.h"
#include "web/site_patterns.h"

namespace {

// The tags removed and the result pattern run. Most bodies go from UTF-8 to the engine's
// subject in one pass; the rest are decoded and cleaned the plain way.
bool SearchWithoutTags(RegexObject& regex, std::string_view bodyUtf8, std::string* cleanedUtf8) {
  // Kept between calls: writing into warm storage spares the fresh pages of a new one.
  thread_local std::string utf8;
  if (Utf8WithoutEmphasis(bodyUtf8, utf8)) {
    if (cleanedUtf8) cleanedUtf8->assign(utf8);
    return regex.SearchUtf8(kResultPattern, utf8);
  }
  const std::string text = TextWithoutEmphasis(bodyUtf8);
  if (cleanedUtf8) *cleanedUtf8 = GbkToUtf8(text);
  return regex.Search(kResultPattern, text);
}

}  // namespace

std::vector<ResultRow> CutResultRows(RegexObject& regex, std::string_view bodyUtf8,
                                     std::string* cleanedUtf8) {
  std::vector<ResultRow> rows;
  if (!SearchWithoutTags(regex, bodyUtf8, cleanedUtf8)) return rows;
  const int count = regex.MatchCount();
  rows.reserve(static_cast<size_t>(count));
  for (int match = 1; match <= count; ++match) {
    ResultRow& row = rows.emplace_back();
    row.reserve(kResultColumns);
    for (int submatch = 1; submatch <= kResultColumns; ++submatch) {
      row.push_back(regex.SubmatchText(match, submatch));
    }
  }
  return rows;
}
