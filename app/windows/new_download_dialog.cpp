/*
 * Builds the fixed 新建下载 form and runs its download. The click handler checks the three boxes, then
 * waits in WindowDownload::Run while events keep being handled, and ShowProgress writes each
 * update into the caption. ShowAddressComing and ShowAddress let the address arrive later without
 * overwriting what the user typed. OnCanClose refuses a close while any download is waiting and
 * lets WindowDownload close the window once that download has finished.
 */
#include "app/windows/new_download_dialog.h"

#include <string>
#include <string_view>

#include "app/windows/download_notice.h"
#include "app/windows/download_panel.h"
#include "app/windows/progress_text.h"
#include "app/windows/window_download.h"
#include "app/windows/window_names.h"
#include "core/book_address.h"
#include "core/save_book.h"
#include "sys/qt_text.h"
#include "sys/window_layer.h"

namespace {

// Outer size 303 x 150, a fixed frame with a close box only.
constexpr std::string_view kDialogCaption = "新建下载";
constexpr FormFrame kDialogFrame{kNewDownloadDialog, kDialogCaption, 303, 150, false};

std::string BoxText(std::string_view box) { return ControlText(kNewDownloadDialog, box); }

}  // namespace

NewDownloadDialog::NewDownloadDialog(QWidget* parent) : FormWindow(kDialogFrame, parent) {
  AddLabel(kDialogAddressLabel, {8, 8, 56, 24}, "网  站：");
  AddEditBox(kDialogAddressBox, {64, 8, 224, 24});
  AddLabel(kDialogNameLabel, {8, 48, 56, 24}, "文件名：");
  AddEditBox(kDialogNameBox, {64, 48, 224, 24});
  AddLabel(kDialogDirectoryLabel, {8, 88, 56, 24}, "下载到：");
  AddEditBox(kDialogDirectoryBox, {64, 88, 160, 24});
  OnClicked(AddButton(kDialogDownloadButton, {232, 88, 56, 24}, "下载"),
            [this] { OnDownloadClicked(); });
  // 取消 takes the same rectangle as 下载. InputFence shows it while Run waits and hides it again when
  // the wait ends, so the two buttons seem to swap.
  AddButton(kDialogCancelButton, {232, 88, 56, 24}, "取消")->hide();
  CentreOnScreen();
}

void NewDownloadDialog::OnDownloadClicked() {
  // Whole texts against "": a box of spaces passes.
  const std::string directory = BoxText(kDialogDirectoryBox);
  if (directory.empty()) return ShowDownloadNotice("请输入目录！");
  const std::string address = BoxText(kDialogAddressBox);
  if (address.empty()) return ShowDownloadNotice("请输入网站！");
  const std::string name = BoxText(kDialogNameBox);
  if (name.empty()) return ShowDownloadNotice("请输入文件名！");

  ClearDownloadOutcome();
  // Hidden so that the 取消 button beneath it is what the user sees and clicks during the wait; it
  // is shown again once Run returns.
  QWidget* downloadButton = FindControl(kNewDownloadDialog, kDialogDownloadButton);
  downloadButton->hide();
  // OnCanClose reads this flag, so a close during this dialog's own download cancels that download
  // as well as putting the close off.
  downloading_ = true;
  WindowDownload download;
  const FormattedSave result = download.Run(
      address, directory, SaveFormatFor(name),
      qobject_cast<QAbstractButton*>(FindControl(kNewDownloadDialog, kDialogCancelButton)),
      [this](const DownloadProgressShown& progress) { ShowProgress(progress); });
  downloading_ = false;
  downloadButton->show();
  // ShowProgress has left progress in the caption; the plain caption comes back before the outcome
  // is shown.
  setWindowTitle(ToQString(kDialogCaption));
  ShowDownloadOutcome(result);
  const SavedBook& saved = result.saved;
  // After a failure the boxes stay for the user to correct and try again; after a cancel, to
  // resume.
  if (saved.failure == SaveFailure::kCancelled) return;
  if (!saved.Saved()) return ShowDownloadNotice(SaveFailureNotice(saved));
  // Only a successful save closes the dialog.
  DestroyWindow(kNewDownloadDialog);
}

void NewDownloadDialog::ShowAddressComing() {
  auto* box = qobject_cast<QLineEdit*>(FindControl(kNewDownloadDialog, kDialogAddressBox));
  box->clear();
  // Resetting the flag means ShowAddress's isModified check sees only edits made after this point.
  box->setModified(false);
  box->setPlaceholderText(ToQString(kDialogAddressComing));
  box->setToolTip({});
  setWindowTitle(ToQString(kDialogCaption));
}

void NewDownloadDialog::ShowAddress(const ResolvedAddress& resolved) {
  auto* box = qobject_cast<QLineEdit*>(FindControl(kNewDownloadDialog, kDialogAddressBox));
  box->setPlaceholderText({});
  // What the user typed while the pages were read stands.
  if (box->isModified()) return;
  SetControlText(kNewDownloadDialog, kDialogAddressBox, resolved.address);
  const bool found = resolved.failure.empty();
  box->setToolTip(found ? QString() : ToQString("未获取到下载地址：" + resolved.failure));
  setWindowTitle(ToQString(found ? kDialogCaption : kDialogNoAddressCaption));
}

bool NewDownloadDialog::OnCanClose() {
  // PutOffClose returns true while any download's handler is waiting, so the close is refused and
  // queued. WindowDownload's destructor closes the window later. With no download running it
  // returns false and the window closes now.
  return !WindowDownload::PutOffClose(this, /*cancelDownload=*/downloading_);
}

// "新建下载 45%（9.0 MB / 20.0 MB，1.2 MB/秒）": the percent first, in case the title bar cuts
// the rest.
void NewDownloadDialog::ShowProgress(const DownloadProgressShown& progress) {
  std::string caption(kDialogCaption);
  // For example, 9437184 of 20971520 bytes gives 45. A total of 0 gives -1, and then no percent
  // appears in the caption.
  const int percent = ProgressPercent(progress.received, progress.total);
  if (percent >= 0) caption.append(" ").append(std::to_string(percent)).append("%");
  caption.append("（")
      .append(ProgressText(progress.received, progress.total, progress.bytesPerSecond,
                           progress.resuming))
      .append("）");
  setWindowTitle(ToQString(caption));
}
