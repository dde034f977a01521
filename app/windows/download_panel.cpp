#include "app/windows/download_panel.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include "app/windows/book_facts.h"
#include "app/windows/download_notice.h"
#include "app/windows/download_windows.h"
#include "app/windows/progress_text.h"
#include "app/windows/window_download.h"
#include "app/windows/window_names.h"
#include "core/formatted_save.h"
#include "core/save_book.h"
#include "core/save_directory.h"
#include "core/save_settings.h"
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
  AddProgressControls();
  AddLabel(kPanelDirectoryLabel, {0, 432, 72, 24}, "保存路径：");
  AddEditBox(kPanelDirectoryBox, {64, 432, 192, 24});
  OnClicked(AddPictureButton(kPanelBrowseButton, {264, 432, 24, 24}, FolderLockIcon()),
            [this] { OnBrowseClicked(); });
}

// Not on the form: under the buttons, a bar with "取消" beside it while a download runs, a
// line of text, and under it the format books are saved in. The rest of the space down to the
// directory box stays free.
void DownloadPanel::AddProgressControls() {
  auto* bar = new QProgressBar(this);
  bar->setObjectName(ToQString(kPanelProgressBar));
  bar->setGeometry(8, 200, 216, 20);
  bar->hide();
  AddButton(kPanelCancelButton, {232, 198, 56, 24}, "取消")->hide();
  line_ = AddLabel(kPanelProgressLabel, {8, 224, 280, 24}, "");
  line_->installEventFilter(this);
  AddLabel(kPanelFormatLabel, {8, 256, 64, 24}, "保存格式：");
  format_ = new QComboBox(this);
  format_->setObjectName(ToQString(kPanelFormatBox));
  format_->setGeometry(72, 256, 152, 24);
  // In the order of BookFormat.
  format_->addItems(
      {ToQString("原样（网站的编码）"), ToQString("UTF-8 文本"), ToQString("EPUB 电子书")});
  format_->setToolTip(ToQString("下载的小说以哪种格式保存；EPUB 按章节分开，可在阅读器中打开"));
}

void DownloadPanel::OnCreated() {
  IniProblem problem;
  SetControlText(kDownloadPanel, kPanelDirectoryBox, StoredSaveDirectory(&problem));
  format_->setCurrentIndex(static_cast<int>(StoredSaveFormat()));
  connect(format_, &QComboBox::currentIndexChanged, this, &DownloadPanel::OnFormatChosen);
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
  const FormattedSave result = download.Run(
      GetCell(kDownloadPanel, kPanelList, row, 1), ControlText(kDownloadPanel, kPanelDirectoryBox),
      SaveFormatFor(GetCell(kDownloadPanel, kPanelList, row, 0)),
      qobject_cast<QAbstractButton*>(FindControl(kDownloadPanel, kPanelCancelButton)),
      [this](const DownloadProgressShown& progress) { ShowProgress(progress); });
  ProgressBar()->hide();
  ShowOutcome(result);
  const SavedBook& saved = result.saved;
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

void DownloadPanel::ShowOutcome(const FormattedSave& result) {
  const SavedBook& saved = result.saved;
  if (!saved.Saved()) {
    const QString line = ToQString(SaveFailureNotice(saved));
    SetOutcomeLine(line, line, {});
    return;
  }
  const QString line = ToQString(SavedLine(result));
  SetOutcomeLine(line, line, QFileInfo(ToQString(saved.path)).absolutePath());
}

void DownloadPanel::OnFormatChosen(int index) {
  std::string failure;
  if (index >= 0 && !StoreSaveFormat(static_cast<BookFormat>(index), &failure)) {
    ShowDownloadNotice("保存设置失败：" + failure);
  }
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

void ShowDownloadOutcome(const FormattedSave& saved) {
  if (DownloadPanel* panel = Panel()) panel->ShowOutcome(saved);
}

void ClearDownloadOutcome() {
  if (DownloadPanel* panel = Panel()) panel->SetOutcomeLine({}, {}, {});
}

BookFormatOptions SaveFormatFor(std::string_view name) {
  BookFormatOptions options;
  const DownloadPanel* panel = Panel();
  options.format = panel && panel->format_->currentIndex() >= 0
                       ? static_cast<BookFormat>(panel->format_->currentIndex())
                       : StoredSaveFormat();
  options.script = StoredSaveScript();
  options.book = BookFactsFor(name);
  return options;
}
