/*
 * Turns a search answer into rows of MainWindow's result list and keeps the cleaned body in
 * g_searchPage.
 */
#include "app/result_list.h"

#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/result_rows.h"
#include "app/window_names.h"
#include "sys/window_layer.h"

int ShowResultRows(std::string bodyUtf8) {
  // The cleaned text overwrites bodyUtf8 itself, which CutResultRows permits, so it can then be
  // moved into g_searchPage.
  const std::vector<ResultRow> rows = CutResultRows(*g_resultRegex, bodyUtf8, &bodyUtf8);
  g_searchPage.Replace(std::move(bodyUtf8));
  std::vector<std::vector<std::string>> cells;
  cells.reserve(rows.size());
  for (const ResultRow& row : rows) cells.push_back(row.Cells());
  AddRows(kMainWindow, kMainResultList, cells);
  return static_cast<int>(rows.size());
}
