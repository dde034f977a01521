/*
 * Turns a search answer into rows of MainWindow's result list and keeps the cleaned page in
 * g_searchPage. Running out of memory anywhere along the way ends with no new rows, an empty page
 * and a timed notice.
 */
#include "app/windows/result_list.h"

#include <new>
#include <utility>
#include <vector>

#include "app/windows/globals.h"
#include "app/windows/window_names.h"
#include "core/result_rows.h"
#include "sys/timed_notice.h"
#include "sys/window_layer.h"

namespace {

int AddResultRows(const SiteProfile& profile, std::string bodyUtf8) {
  const std::vector<ResultRow> rows =
      CutResultRows(*g_resultRegex, profile.resultPattern, bodyUtf8, &bodyUtf8);
  g_searchPage.Replace(std::move(bodyUtf8));
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const ResultRow& row : rows) cells.push_back(row.Cells());
  AddRows(kMainWindow, kMainResultList, cells);
  return static_cast<int>(rows.size());
}

}  // namespace

int ShowResultRows(const SiteProfile& profile, std::string bodyUtf8) {
  try {
    return AddResultRows(profile, std::move(bodyUtf8));
  } catch (const std::bad_alloc&) {
    // A page whose rows the machine cannot hold: no rows, and the user hears why.
    g_searchPage.Replace({});
    NoticeOptions options;
    options.timeoutMs = kOutOfMemoryNoticeMs;
    ShowTimedNotice(kOutOfMemoryNotice, options);
    return 0;
  }
}
