/*
 * Queues a callback once, from the event loop, at a window's first paint; as the window's child it
 * dies with it.
 */
#include "sys/after_first_paint.h"

#include <utility>

#include <QEvent>
#include <QTimer>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget& window, std::function<void()> then)
    : QObject(&window), then_(std::move(then)) {
  window.installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && then_) {
    watched->removeEventFilter(this);
    // Emptying then_ makes any later paint skip this branch.
    QTimer::singleShot(0, this, std::exchange(then_, nullptr));
  }
  return false;
}
