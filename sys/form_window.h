#pragma once
// The base of every program window: built in code at the geometry of its form (absolute
// control positions, a fixed frame of the given outer size), named by objectName, and
// delivering the window events its handlers need. A window with an owner is a dialog to the
// window system, transient for its owner: kept above it, and minimised and restored with it.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

// What a form says about its window.
struct FormFrame {
  std::string_view name;     // the window's name and objectName (ASCII)
  std::string_view caption;  // code page 936
  int outerWidth = 0;        // the outer frame, in pixels
  int outerHeight = 0;
  bool minimizeBox = false;
};

// A column of a list view: its header (code page 936) and width in pixels.
struct ListColumn {
  std::string_view header;
  int width = 0;
};

class FormWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FormWindow(const FormFrame& frame, QWidget* parent = nullptr);

  // Delivers the created event on the first call, then shows the window, restoring it when
  // minimised and bringing it forward.
  void Load();

  // Closes the window without asking its handlers. A window with a parent is deleted once
  // control returns to the event loop that runs the current handler; a window without one
  // is deleted by whoever created it.
  void DestroyLater();

  // True once the window has been closed or destroyed: it no longer counts as loaded.
  bool IsDestroying() const { return destroying_; }

  // Puts the outer frame in the middle of the screen's available area. With a
  // `companionWidth`, the window and a companion of that outer width against its right edge
  // are centred together; when the two do not fit, this window stays whole on the screen and
  // the companion runs off the right edge as far as it must.
  void CentreOnScreen(int companionWidth = 0);

  // The outer frame in screen pixels, and a move of its top-left corner. Before the window
  // system has framed the window, its frame is taken to be as thick as that of the program's
  // framed windows, so that a window shows at its place and size from its first paint.
  QRect OuterFrame() const;
  void MoveFrameTo(QPoint topLeft);

 protected:
  // Window events. Created: once, inside the first Load(), before the window shows (a move
  // made then is where it first shows). First
  // activated: once, soon after the window first becomes active. Position changed: after
  // each move. Can close: on each close request; false keeps the window open.
  virtual void OnCreated() {}
  virtual void OnFirstActivated() {}
  virtual void OnPositionChanged() {}
  virtual bool OnCanClose() { return true; }

  // Control builders. Each control becomes a child of `host` (the window itself when null)
  // at `rect` in the host's client coordinates, with its form name as objectName. Names and
  // captions are code page 936.
  QLineEdit* AddEditBox(std::string_view name, const QRect& rect, QWidget* host = nullptr);
  QPushButton* AddButton(std::string_view name, const QRect& rect, std::string_view caption,
                         QWidget* host = nullptr);
  QLabel* AddLabel(std::string_view name, const QRect& rect, std::string_view caption,
                   QWidget* host = nullptr);
  QRadioButton* AddRadioButton(std::string_view name, const QRect& rect, std::string_view caption,
                               bool checked, QWidget* host = nullptr);
  // A list view in report view: a header, full-row selection, no tree decoration; its cut
  // cells show their tooltips also while the window is not the active one.
  QTreeWidget* AddListView(std::string_view name, const QRect& rect,
                           const std::vector<ListColumn>& columns, bool singleSelection,
                           QWidget* host = nullptr);
  // A status bar with one part per width; the last part takes what is left.
  QStatusBar* AddStatusBar(std::string_view name, const QRect& rect,
                           const std::vector<int>& partWidths, QWidget* host = nullptr);
  // A tab control with `pageCount` untitled pages; controls go on tab->widget(page).
  QTabWidget* AddTabControl(std::string_view name, const QRect& rect, int pageCount,
                            QWidget* host = nullptr);
  QToolButton* AddPictureButton(std::string_view name, const QRect& rect, const QIcon& icon,
                                QWidget* host = nullptr);

  // Control events: a click, and a list's current row moving to another row (delivered from
  // the event loop once the list has updated its selection).
  void OnClicked(QAbstractButton* button, std::function<void()> handler);
  void OnCurrentRowChanged(QTreeWidget* list, std::function<void()> handler);

  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Once the window system's frame is known: the form's outer size and the place asked for.
  void TakeFrame();
  void PlaceControl(QWidget* control, std::string_view name, const QRect& rect);
  // The frame's thickness on each side: the window system's once it has framed the window,
  // until then that of another framed window of the program (none offscreen).
  QMargins FrameMargins() const;
  void FitOuterSize();

  QSize outerSize_;
  // Where the outer frame was asked to go while the frame was still a guess.
  std::optional<QPoint> wantedFrame_;
  bool framed_ = false;  // the window system's frame is known
  QTimer* frameCheck_ = nullptr;
  bool created_ = false;
  bool activated_ = false;
  bool destroying_ = false;
};
