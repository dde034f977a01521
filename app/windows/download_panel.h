#pragma once
// The narrow window docked against MainWindow's right edge: the choice between the two ways
// of getting a download address, the list of computed addresses, the save directory and the
// "下载" button. It refuses every close request; it goes when its owner, MainWindow, goes.
// Under the buttons it shows a running download's progress beside its "取消", then, until the
// next download or search, where the book was saved (a click opens that folder) or why not.

#include <string_view>

#include "core/book_format.h"
#include "sys/form_window.h"

class QComboBox;
struct DownloadProgressShown;
struct FormattedSave;

// The panel's outer width, which MainWindow leaves room for on the screen.
inline constexpr int kPanelOuterWidth = 300;

inline constexpr std::string_view kPanelCloseNotice = "点这个没效果的！！！纯用来看的";
inline constexpr std::string_view kPanelNoRowNotice = "请先在列表中选中要下载的小说！";
inline constexpr std::string_view kPanelSavedPrefix = "已保存到：";

class DownloadPanel : public FormWindow {
  Q_OBJECT

 public:
  explicit DownloadPanel(QWidget* parent = nullptr);

 protected:
  // The save directory from "To configure.ini", or the desktop folder.
  void OnCreated() override;
  // Back against MainWindow's right edge, top edges aligned.
  void OnPositionChanged() override;
  // Says so for 3000 ms and stays open.
  bool OnCanClose() override;
  // A click on the saved line opens the book's folder.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend void ShowDownloadOutcome(const FormattedSave& saved);
  friend void ClearDownloadOutcome();
  friend BookFormatOptions SaveFormatFor(std::string_view name);

  void AddControls();
  void AddProgressControls();
  void OnBrowseClicked();
  void OnDownloadClicked();
  void ShowProgress(const DownloadProgressShown& progress);
  void ShowOutcome(const FormattedSave& saved);
  void OnFormatChosen(int index);
  // `line` on the line under the progress bar, cut in the middle to fit, `tip` as its tooltip;
  // a click opens `folder` when it is not empty.
  void SetOutcomeLine(const QString& line, const QString& tip, const QString& folder);

  QLabel* line_ = nullptr;       // under the progress bar
  QString savedFolder_;          // the folder of the book the line names, "" when it names none
  QComboBox* format_ = nullptr;  // 保存格式
};

// The panel's line under the progress bar, while the panel is loaded: "已保存到：" and the book's
// path after a success, the failure's words after a failure or a cancel. It stays until
// ClearDownloadOutcome: the next download, from the panel or the dialog, or the next search.
void ShowDownloadOutcome(const FormattedSave& saved);
void ClearDownloadOutcome();

// How the next download is saved: the format chosen under "保存格式" (the stored one when the
// panel is not loaded) and the stored script, for the book `name` with what its result row said.
BookFormatOptions SaveFormatFor(std::string_view name);
