#include "app/windows/main_window.h"

#include <string>
#include <vector>

#include <QCloseEvent>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QShortcut>
#include <QTreeWidget>

#include "app/windows/download_panel.h"
#include "app/windows/download_windows.h"
#include "app/windows/globals.h"
#include "app/windows/result_activation.h"
#include "app/windows/result_list.h"
#include "app/windows/window_download.h"
#include "app/windows/window_names.h"
#include "core/search_loop.h"
#include "sys/after_first_paint.h"
#include "sys/font_warm_up.h"
#include "sys/ini_file.h"
#include "sys/paths.h"
#include "sys/png_icon.h"
#include "sys/qt_text.h"
#include "sys/shell_services.h"
#include "sys/tick_count.h"
#include "sys/timed_notice.h"
#include "sys/wait_pumping.h"
#include "sys/window_layer.h"

namespace {

// Outer size 698 x 490, a fixed frame with a minimise box, no caption.
constexpr FormFrame kMainWindowFrame{kMainWindow, "", 698, 490, true};

const std::vector<ListColumn> kResultColumnsShown = {{"名称", 150}, {"作者", 125}, {"简介", 100},
                                                     {"地址", 100}, {"日期", 100}, {"大小", 101}};

QIcon ApplicationIcon() {
  return PngIcon(QStringLiteral(":/icons/novelfetch-%1.png"), {16, 24, 32, 48, 64, 128, 256});
}

// "新宋体", 14 px, normal weight; black on white. Where the face is missing, Qt takes an
// installed CJK face instead.
void StyleResultList(QTreeWidget* list) {
  QFont font(ToQString("新宋体"));
  font.setPixelSize(14);
  font.setWeight(QFont::Normal);
  list->setFont(font);
  QPalette palette = list->palette();
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  list->setPalette(palette);
}

std::string FirstRunMarker() {
  return SpecialFolder(kFolderTemporary) + std::string(kFirstRunMarkerFile);
}

// One notice for the settings files that could not be read and the keys that could not be
// used.
void ShowSettingsNotes(const SettingsNotes& notes) {
  std::string message;
  for (const IniProblem& warning : notes.warnings) {
    if (!message.empty()) message += "\n";
    message += "无法读取设置文件 " + warning.file + "（" + warning.reason + "），已改用默认设置。";
  }
  if (!notes.problems.empty()) {
    if (!message.empty()) message += "\n";
    message += "站点配置有误，以下各项已改用内置的值：";
  }
  for (const ProfileProblem& problem : notes.problems) {
    message += "\n" + problem.file + "：" + problem.key + "（" + problem.reason + "）";
  }
  NoticeOptions options;
  options.timeoutMs = kProfileNoticeMs;
  ShowTimedNotice(message, options);
}

// With the placeholder host no site is set: a search would post to a host that is not there,
// for ever. The user is told how to set one, or how to try the program on its demo site.
void ShowNoSiteNotice() {
  NoticeOptions options;
  options.timeoutMs = kNoSiteNoticeMs;
  ShowTimedNotice("还没有设置小说网站，搜索不了。请在设置文件 " + DefaultSiteConfigFile() +
                      " 的 [Site] 一节写上 NovelHost=网站主机名，再重新打开本程序；"
                      "也可以先用 novelfetch --demo 在内置的演示书站上试用。",
                  options);
}

void ShowAttempts(int attempts) {
  SetStatusText(kMainWindow, kMainStatusBar, "次数：" + std::to_string(attempts));
}

}  // namespace

MainWindow::MainWindow(SiteProfile profile, SettingsNotes notes, QWidget* parent)
    : FormWindow(kMainWindowFrame, parent), profile_(std::move(profile)), notes_(std::move(notes)) {
  // What the first paint need not wait for comes right after it: DownloadPanel, with its
  // controls and its own paint, and the icon, whose seven sizes take milliseconds to decode
  // (the window system takes an icon set just after as well).
  new AfterFirstPaint(*this, [this] {
    OpenPanel();
    setWindowIcon(ApplicationIcon());
  });
  RegisterDownloadWindows();
  // The controls lay out their texts at once: with the font configuration read, not twice.
  WaitFontWarmUp();
  AddControls();
  // The form's position (50, 50) is not used: the window starts in the middle of the screen,
  // together with DownloadPanel against its right edge.
  CentreOnScreen(kPanelOuterWidth);
}

void MainWindow::AddControls() {
  QLineEdit* keyword = AddEditBox(kMainKeywordBox, {8, 8, 104, 24});
  QPushButton* search = AddButton(kMainSearchButton, {120, 8, 56, 24}, "搜索");
  OnClicked(search, [this] { OnSearchClicked(); });
  // Enter presses the button, which does nothing while it is disabled by a running search.
  connect(keyword, &QLineEdit::returnPressed, search, &QPushButton::click);
  // Esc stops a running search wherever the focus is in this window.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          [this] { StopSearch(); });
  AddLabel(kMainTimeLabel, {184, 8, 96, 24}, "");
  QTreeWidget* list = AddListView(kMainResultList, {8, 40, 676, 400}, kResultColumnsShown,
                                  /*singleSelection=*/false);
  StyleResultList(list);
  OnCurrentRowChanged(list, [this] { OnResultRowChanged(profile_); });
  AddStatusBar(kMainStatusBar, {8, 441, 694, 20}, {694});
  ShowAttempts(0);
}

void MainWindow::OnCreated() {
  // Nothing is opened when the configuration names no page; the outcome is not looked at.
  if (!profile_.startPage.empty()) OpenWebPage(profile_.startPage);
}

void MainWindow::OnFirstActivated() {
  // The activation may come before the panel's turn after the first paint: the panel opens
  // now, so that it is there before the first-run notice.
  OpenPanel();
  // The panel was docked as it opened, perhaps before a window manager had framed both
  // windows; with their frames known now, it goes against the edge again.
  DockDownloadPanel();
  if (!notes_.Empty()) ShowSettingsNotes(notes_);
  // The temporary folder is shared with every user: the marker counts only as the user's own
  // regular file, and a write replaces whatever another user planted at its name.
  const std::string marker = FirstRunMarker();
  if (ReadIniValue(marker, ".", ".", "0", IniAccess::kSharedFolder) != "0") return;
  NoticeOptions options;
  options.timeoutMs = kFirstRunNoticeMs;
  ShowTimedNotice(kFirstRunNotice, options);
  WriteIniValue(marker, ".", ".", "1", IniAccess::kSharedFolder);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A download stops at once (its part file stays for the next one) and the window goes
  // right after its handler has returned.
  if (WindowDownload::PutOffClose(this, /*cancelDownload=*/true)) {
    event->ignore();
    return;
  }
  FormWindow::closeEvent(event);
  // The search ends at once: its controls go with the window.
  if (event->isAccepted() && search_) search_->Cancel();
}

void MainWindow::OpenPanel() {
  if (panelOpened_) return;
  panelOpened_ = true;
  OpenDownloadPanel();
  // The panel took the focus as it opened; the search box is where the user starts.
  activateWindow();
}

// Qt's focus chain runs on from the last control into the windows this one owns (the panel,
// the dialog); the stops here are this window's controls, in the chain's order.
bool MainWindow::focusNextPrevChild(bool next) {
  QWidget* start = focusWidget() ? focusWidget() : this;
  auto step = [next](QWidget* at) {
    return next ? at->nextInFocusChain() : at->previousInFocusChain();
  };
  for (QWidget* at = step(start); at != start; at = step(at)) {
    if (at->window() == this && (at->focusPolicy() & Qt::TabFocus) && !at->focusProxy() &&
        at->isVisible() && at->isEnabled()) {
      at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void MainWindow::StopSearch() {
  if (search_) search_->Cancel();
}

void MainWindow::OnSearchClicked() {
  if (search_) return;  // one search at a time; the button is disabled meanwhile anyway
  if (profile_.novelHost == kDefaultNovelHost) return ShowNoSiteNotice();
  SetEnabled(kMainWindow, kMainSearchButton, false);
  ClearList(kMainWindow, kMainResultList);
  const std::int64_t start = timing_.now();
  SearchLoop search(g_searchPage, profile_, timing_);
  search_ = &search;
  SearchOutcome outcome =
      search.Run([] { return ControlText(kMainWindow, kMainKeywordBox); }, ShowAttempts);
  search_ = nullptr;
  if (outcome.cancelled) {
    // Closing the window cancels too, and then its controls are going.
    if (IsDestroying()) return;
    SetControlText(kMainWindow, kMainTimeLabel, kSearchStoppedText);
    SetEnabled(kMainWindow, kMainSearchButton, true);
    return;
  }

  ShowResultRows(profile_, std::move(outcome.page));
  const std::int64_t elapsed = timing_.now() - start;
  SetControlText(kMainWindow, kMainTimeLabel, "共用了" + std::to_string(elapsed) + "毫秒");
  SetEnabled(kMainWindow, kMainSearchButton, true);
}
