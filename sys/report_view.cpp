#include "sys/report_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace {

// Qt sizes header sections with a bold copy of the header's font, made for sections it
// highlights. A report view highlights none, and for a Chinese header the bold copy means
// finding and loading a bold Chinese face at start-up that is never drawn: this header is sized
// with the font it paints with.
class ReportHeader : public QHeaderView {
 public:
  explicit ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  QSize sectionSizeFromContents(int logicalIndex) const override {
    ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.fontMetrics = fontMetrics();
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    if (isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
  }
};

}  // namespace

ReportView::ReportView(bool singleSelection, QWidget* parent) : QTreeWidget(parent) {
  setHeader(new ReportHeader(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(singleSelection ? QAbstractItemView::SingleSelection
                                   : QAbstractItemView::ExtendedSelection);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
}

void ReportView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeWidget::currentChanged(current, previous);
  if (!current.isValid() || (previous.isValid() && current.row() == previous.row())) return;
  // A mouse press moves the current row before it updates the selection.
  if (inputDepth_ > 0) {
    rowChangePending_ = true;
  } else {
    emit CurrentRowChanged();
  }
}

template <typename Handle>
bool ReportView::WithinInput(Handle handle) {
  ++inputDepth_;
  const bool handled = handle();
  if (--inputDepth_ == 0 && rowChangePending_) {
    rowChangePending_ = false;
    emit CurrentRowChanged();
  }
  return handled;
}

bool ReportView::event(QEvent* event) {
  return WithinInput([&] { return QTreeWidget::event(event); });
}

bool ReportView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) return ShowCutText(static_cast<QHelpEvent*>(event));
  return WithinInput([&] { return QTreeWidget::viewportEvent(event); });
}

bool ReportView::ShowCutText(QHelpEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = visualRect(index);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = cell;
  if (!index.isValid() || text.isEmpty() ||
      itemDelegateForIndex(index)->sizeHint(option, index).width() <= cell.width()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // Site texts are never read as markup: escaped, in a paragraph that wraps a long text.
  QToolTip::showText(
      event->globalPos(),
      QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped()),
      viewport(), cell);
  return true;
}

void ReportView::focusInEvent(QFocusEvent* event) {
  const bool hadCurrent = currentIndex().isValid();
  const QSignalBlocker blocker(selectionModel());
  QTreeWidget::focusInEvent(event);
  if (!hadCurrent && currentIndex().isValid()) {
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}
