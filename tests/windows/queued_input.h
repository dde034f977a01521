#pragma once
// Input as the window system delivers it: queued, and handled only when the window thread
// takes user input again, as while a handler waits for a download.

#include <string_view>

#include <QEvent>
#include <QPointF>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include "sys/form_window.h"
#include "sys/window_layer.h"

// A left click in the middle of the control.
inline void PostClick(std::string_view window, std::string_view control) {
  QWidget* widget = FindControl(window, control);
  QWidget* top = widget->window();
  const QPointF local = widget->mapTo(top, widget->rect().center());
  const QPointF global = top->mapToGlobal(local);
  using Interface = QWindowSystemInterface;
  Interface::handleMouseEvent<Interface::AsynchronousDelivery>(
      top->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
  Interface::handleMouseEvent<Interface::AsynchronousDelivery>(
      top->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// A key pressed and let go in the window.
inline void PostKey(std::string_view window, Qt::Key key) {
  using Interface = QWindowSystemInterface;
  QWindow* handle = FindFormWindow(window)->windowHandle();
  Interface::handleKeyEvent<Interface::AsynchronousDelivery>(handle, QEvent::KeyPress, key,
                                                             Qt::NoModifier);
  Interface::handleKeyEvent<Interface::AsynchronousDelivery>(handle, QEvent::KeyRelease, key,
                                                             Qt::NoModifier);
}

// The close box pressed, as the window manager tells it.
inline void PostClose(std::string_view window) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
      FindFormWindow(window)->windowHandle());
}
