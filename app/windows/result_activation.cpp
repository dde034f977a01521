#include "app/windows/result_activation.h"

#include <string>

#include <QObject>

#include "app/windows/address_request.h"
#include "app/windows/book_facts.h"
#include "app/windows/globals.h"
#include "app/windows/new_download_dialog.h"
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
  RememberBookFacts(name, ResultCell(row, kColumnAuthor), ResultCell(row, kColumnIntro));
  g_panelRow = AddRow(kDownloadPanel, kPanelList);
  SetCell(kDownloadPanel, kPanelList, g_panelRow, 0, name);
  SetCell(kDownloadPanel, kPanelList, g_panelRow, 1, address);
}

NewDownloadDialog* Dialog() {
  return qobject_cast<NewDownloadDialog*>(FindFormWindow(kNewDownloadDialog));
}

// Opens NewDownloadDialog, or brings the open one forward without taking the keyboard focus
// from where the user is (the result list, moving with the arrow keys).
NewDownloadDialog* OpenDialog() {
  if (NewDownloadDialog* open = Dialog()) {
    open->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (open->isMinimized()) {
      open->showNormal();
    } else {
      open->show();
    }
    open->raise();
    open->setAttribute(Qt::WA_ShowWithoutActivating, false);
    return open;
  }
  LoadWindow(kNewDownloadDialog, kMainWindow);
  NewDownloadDialog* dialog = Dialog();
  // Closing the dialog (or the window that owns it) stops the request that would fill it; a
  // dialog opened meanwhile keeps its own.
  QObject::connect(dialog, &QObject::destroyed, [] {
    if (!IsLoaded(kNewDownloadDialog)) StopAddressRequest();
  });
  return dialog;
}

// The dialog opens at once with the name and the directory; the address follows from a
// worker, and a move to another row meanwhile supersedes it.
void FillNewDownload(int row, const SiteProfile& profile) {
  const std::string name = ResultCell(row, kColumnName);
  const std::string pageAddress = ResultCell(row, kColumnPageAddress);
  RememberBookFacts(name, ResultCell(row, kColumnAuthor), ResultCell(row, kColumnIntro));
  OpenDialog()->ShowAddressComing();
  SetControlText(kNewDownloadDialog, kDialogNameBox, name);
  SetControlText(kNewDownloadDialog, kDialogDirectoryBox,
                 ControlText(kDownloadPanel, kPanelDirectoryBox));
  StartAddressRequest(profile, pageAddress, name, [](const ResolvedAddress& resolved) {
    if (NewDownloadDialog* dialog = Dialog()) dialog->ShowAddress(resolved);
  });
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
