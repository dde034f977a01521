#include "app/windows/download_panel.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include "app/windows/download_notice.h"
#include "app/windows/download_windows.h"
#include "app/windows/progress_text.h"
#include "app/windows/window_download.h"
#include "app/windows/window_names.h"
#include "core/save_book.h"
#include "core/save_directory.h"
#include "sys/paths.h"
#include "sys/png_icon.h"
#include "sys/qt_text.h"
#include "sys/shell_services.h"
#include "sys/window_layer.h"

namespace {

// Outer size 300 x 490, a fixed frame with a close box only, no caption.
constexpr FormFrame kPanelFrame{kDownloadPanel, "", kPanelOuterWidth, 490, false};

const std::vector<ListColumn> kPanelColumns = {{"小说", 100}, {"地址", 180}};

// The page of 高级选择夹1 that holds the list.
constexpr int kListPage = 1;

QIcon FolderLockIcon() { return PngIcon(QStringLiteral(":/icons/folder-lock-%1.png"), {24, 48}); }

QProgressBar* ProgressBar() {
  return qobject_cast<QProgressBar*>(FindControl(kDownloadPanel, kPanelProgressBar));
}

DownloadPanel* Panel() { return qobject_cast<DownloadPanel*>(FindFormWindow(kDownloadPanel)); }

bool IsDirectory(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(NativePath(folder), error);
}

}  // namespace

DownloadPanel::DownloadPanel(QWidget* parent) : FormWindow(kPanelFrame, parent) {
  AddControls();
  // Centred like every form; the one who opens it docks it right after.
  CentreOnScreen();
}

void DownloadPanel::AddControls() {
  QTabWidget* tabs = AddTabControl(kPanelTabs, {8, 8, 280, 152}, 2);
  AddListView(kPanelList, {0, 0, 280, 152}, kPanelColumns, /*singleSelection=*/true,
              tabs->widget(kListPage));
  tabs->setCurrentIndex(kListPage);
  // Siblings, so the two make one group: checking one unchecks the other.
  AddRadioButton(kPanelModePages, {8, 168, 104, 25}, "获取方式（1）", /*checked=*/true);
  AddRadioButton(kPanelModeComputed, {128, 168, 104, 25}, "获取方式（2）", /*checked=*/false);
  OnClicked(AddButton(kPanelDownloadButton, {232, 168, 56, 24}, "下载"),
            [this] { OnDownloadClicked(); });
  AddLabel(kPanelDirectoryLabel, {0, 432, 72, 24}, "保存路径：");
  AddEditBox(kPanelDirectoryBox, {64, 432, 192, 24});
  OnClicked(AddPictureButton(kPanelBrowseButton, {264, 432, 24, 24}, FolderLockIcon()),
            [this] { OnBrowseClicked(); });
  AddProgressControls();
}

// Not on the form: under the buttons, a bar with "取消" beside it while a download runs, and a
// line of text. The rest of the space down to the directory box stays free.
void DownloadPanel::AddProgressControls() {
  auto* bar = new QProgressBar(this);
  bar->setObjectName(ToQString(kPanelProgressBar));
  bar->setGeometry(8, 200, 216, 20);
  bar->hide();
  AddButton(kPanelCancelButton, {232, 198, 56, 24}, "取消")->hide();
  line_ = AddLabel(kPanelProgressLabel, {8, 224, 280, 24}, "");
  line_->installEventFilter(this);
}

void DownloadPanel::OnCreated() {
  IniProblem problem;
  SetControlText(kDownloadPanel, kPanelDirectoryBox, StoredSaveDirectory(&problem));
  // In place before it shows: the window manager maps it where it stands.
  DockDownloadPanel();
  // A new search puts the last download's line away; pressed comes before the search runs.
  if (auto* search = qobject_cast<QAbstractButton*>(FindControl(kMainWindow, kMainSearchButton))) {
    connect(search, &QAbstractButton::pressed, this, [] { ClearDownloadOutcome(); });
  }
  if (problem.reason.empty()) return;
  // Said once the panel is up: the notice's own loop must not run inside its creation.
  QTimer::singleShot(0, this, [problem] {
    ShowDownloadNotice("无法读取设置文件 " + problem.file + "（" + problem.reason +
                       "），已改用默认的保存路径。");
  });
}

void DownloadPanel::OnPositionChanged() { DockDownloadPanel(); }

bool DownloadPanel::OnCanClose() {
  // During a download the notice waits: its box would take clicks while the handler runs.
  if (WindowDownload::PutOffClose(this)) return false;
  ShowDownloadNotice(kPanelCloseNotice, NativeHandle(kDownloadPanel));
  return false;
}

void DownloadPanel::OnBrowseClicked() {
  // The browser starts where books go now; a box that names no folder starts it at the default.
  const std::string shown = ControlText(kDownloadPanel, kPanelDirectoryBox);
  std::string folder = BrowseForFolder("", IsDirectory(shown) ? shown : DefaultSaveFolder());
  // Cancelled: the reader changed their mind, and the folder they had stays.
  if (folder.empty()) return;
  if (IsDirectory(folder)) folder += kPathSeparator;
  std::string failure;
  if (!StoreSaveDirectory(folder, &failure)) ShowDownloadNotice("保存设置失败：" + failure);
  SetControlText(kDownloadPanel, kPanelDirectoryBox, folder);
}

void DownloadPanel::OnDownloadClicked() {
  const int row = SelectedRow(kDownloadPanel, kPanelList);
  if (row == -1) {
    ShowDownloadNotice(kPanelNoRowNotice);
    return;
  }
  ClearDownloadOutcome();
  WindowDownload download;
  const SavedBook saved = download.Run(
      GetCell(kDownloadPanel, kPanelList, row, 1), ControlText(kDownloadPanel, kPanelDirectoryBox),
      GetCell(kDownloadPanel, kPanelList, row, 0),
      qobject_cast<QAbstractButton*>(FindControl(kDownloadPanel, kPanelCancelButton)),
      [this](const DownloadProgressShown& progress) { ShowProgress(progress); });
  ProgressBar()->hide();
  ShowOutcome(saved);
  // The reader stopped it: the line is enough.
  if (!saved.Saved() && saved.failure != SaveFailure::kCancelled) {
    ShowDownloadNotice(SaveFailureNotice(saved));
  }
}

void DownloadPanel::ShowProgress(const DownloadProgressShown& progress) {
  QProgressBar* bar = ProgressBar();
  const int percent = ProgressPercent(progress.received, progress.total);
  // Without a total the bar runs as a busy indicator.
  bar->setRange(0, percent < 0 ? 0 : 100);
  bar->setValue(std::max(percent, 0));
  bar->show();
  SetControlText(
      kDownloadPanel, kPanelProgressLabel,
      ProgressText(progress.received, progress.total, progress.bytesPerSecond, progress.resuming));
}

void DownloadPanel::ShowOutcome(const SavedBook& saved) {
  if (!saved.Saved()) {
    const QString line = ToQString(SaveFailureNotice(saved));
    SetOutcomeLine(line, line, {});
    return;
  }
  const QString path = ToQString(saved.path);
  SetOutcomeLine(ToQString(kPanelSavedPrefix) + path, path, QFileInfo(path).absolutePath());
}

void DownloadPanel::SetOutcomeLine(const QString& line, const QString& tip, const QString& folder) {
  line_->setText(line_->fontMetrics().elidedText(line, Qt::ElideMiddle, line_->width()));
  line_->setToolTip(tip);
  savedFolder_ = folder;
  if (folder.isEmpty()) {
    line_->unsetCursor();
  } else {
    line_->setCursor(Qt::PointingHandCursor);
  }
}

bool DownloadPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !savedFolder_.isEmpty()) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(savedFolder_));
    return true;
  }
  return FormWindow::eventFilter(watched, event);
}

void ShowDownloadOutcome(const SavedBook& saved) {
  if (DownloadPanel* panel = Panel()) panel->ShowOutcome(saved);
}

void ClearDownloadOutcome() {
  if (DownloadPanel* panel = Panel()) panel->SetOutcomeLine({}, {}, {});
}
