#pragma once
// The start window, where the user searches: a keyword box, the "搜索" button, the time of the
// last search, the result list and the attempt count. It searches the site its profile
// describes and hands the profile to the result activation; it owns the download side's
// windows: DownloadPanel opens against its right edge once the window has first painted (or
// been activated).

#include <string_view>
#include <vector>

#include "core/search_loop.h"
#include "core/site_profile.h"
#include "sys/form_window.h"
#include "sys/tick_count.h"
#include "sys/wait_pumping.h"

// What went wrong with the settings, said in one notice at the first activation: keys of the
// site profile that could not be used, and settings files that could not be read.
struct SettingsNotes {
  std::vector<ProfileProblem> problems = {};
  std::vector<IniProblem> warnings = {};
  bool Empty() const { return problems.empty() && warnings.empty(); }
};

// The first-run notice: shown once per marker file, at the first activation.
inline constexpr std::string_view kFirstRunMarkerFile = "z.ini";
inline constexpr std::string_view kFirstRunNotice =
    "方式（1）可能会有1秒延迟。可获取到下载地址。方式（2）直接计算来进行获取。不过可能会获取失败。"
    "毕竟下载小说的网站有点问题导致部分无法获取——————8秒后自动关闭";
inline constexpr int kFirstRunNoticeMs = 8000;
// How long the notice about the settings stays.
inline constexpr int kProfileNoticeMs = 15000;
// What 透明标签1 says once Esc has stopped a search.
inline constexpr std::string_view kSearchStoppedText = "已停止";
// How long the notice that no site is set stays.
inline constexpr int kNoSiteNoticeMs = 15000;

class MainWindow : public FormWindow {
  Q_OBJECT

 public:
  explicit MainWindow(SiteProfile profile, SettingsNotes notes = {}, QWidget* parent = nullptr);

  // How a search waits and tells the time: WaitPumping and TickCount unless a test hands in
  // a fake clock.
  void SetSearchTiming(SearchTiming timing) { timing_ = std::move(timing); }

 protected:
  void OnCreated() override;
  void OnFirstActivated() override;
  void closeEvent(QCloseEvent* event) override;
  // Tab and Shift+Tab go round this window's own controls only.
  bool focusNextPrevChild(bool next) override;

 private:
  void AddControls();
  void OnSearchClicked();
  // Esc: the running search ends at once, its attempts still shown.
  void StopSearch();
  // Opens DownloadPanel against this window, once.
  void OpenPanel();

  SiteProfile profile_;
  SettingsNotes notes_;
  SearchTiming timing_{TickCount, WaitPumping};
  SearchLoop* search_ = nullptr;  // the search running inside the click handler, if any
  bool panelOpened_ = false;
};
