#pragma once
// Work that can wait until a window is on the screen: done once its first paint is over, so
// the window shows without waiting for it.

#include <functional>

#include <QObject>

class QWidget;

// Calls `then` from the event loop once `window`'s first paint is done. Goes with the window:
// nothing is called when the window goes first.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget& window, std::function<void()> then);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> then_;
};
