#include "app/windows/result_activation.h"

#include <string>

#include "app/windows/globals.h"
#include "app/windows/window_names.h"
#include "core/book_address.h"
#include "sys/window_layer.h"

namespace {

std::string ResultCell(int row, int column) {
  return GetCell(kMainWindow, kMainResultList, row, column);
}

void AddComputedAddress(int row, const SiteProfile& profile) {
  const std::string name = ResultCell(row, kColumnName);
  const std::string address =
      ComputedAddress(*g_yearRegex, profile, name, ResultCell(row, kColumnDate));
  g_panelRow = AddRow(kDownloadPanel, kPanelList);
  SetCell(kDownloadPanel, kPanelList, g_panelRow, 0, name);
  SetCell(kDownloadPanel, kPanelList, g_panelRow, 1, address);
}

void FillNewDownload(int row, const SiteProfile& profile) {
  const std::string name = ResultCell(row, kColumnName);
  LoadWindow(kNewDownloadDialog, kMainWindow);
  // Blocks the window thread for the two page requests.
  const std::string address =
      ResolveDownloadAddress(profile, ResultCell(row, kColumnPageAddress), name);
  SetControlText(kNewDownloadDialog, kDialogAddressBox, address);
  SetControlText(kNewDownloadDialog, kDialogNameBox, name);
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox,
                 ControlText(kDownloadPanel, kPanelDirectoryBox));
}

}  // namespace

void OnResultRowChanged(const SiteProfile& profile) {
  if (!IsLoaded(kDownloadPanel)) return;
  const int row = SelectedRow(kMainWindow, kMainResultList);
  // A row change that leaves nothing selected has no book to work on.
  if (row == -1) return;
  if (IsChecked(kDownloadPanel, kPanelModeComputed)) AddComputedAddress(row, profile);
  if (IsChecked(kDownloadPanel, kPanelModePages)) FillNewDownload(row, profile);
}
