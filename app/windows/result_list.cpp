#include "app/windows/result_list.h"

#include <utility>
#include <vector>

#include "app/windows/globals.h"
#include "app/windows/window_names.h"
#include "core/result_rows.h"
#include "sys/window_layer.h"

int ShowResultRows(const SiteProfile& profile, std::string bodyUtf8) {
  const std::vector<ResultRow> rows =
      CutResultRows(*g_resultRegex, profile.resultPattern, bodyUtf8, &bodyUtf8);
  g_searchPage.Replace(std::move(bodyUtf8));
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const ResultRow& row : rows) cells.push_back(row.Cells());
  AddRows(kMainWindow, kMainResultList, cells);
  return static_cast<int>(rows.size());
}
