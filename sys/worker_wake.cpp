#include "sys/worker_wake.h"

#include <QCoreApplication>
#include <QEvent>

#include "sys/worker.h"

void EnsureWorkerWake() {
  static const bool installed = [] {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    // Any posted event ends the sleep of a pumping wait; the event itself is ignored.
    SetWorkerEndedHook([] {
      if (QCoreApplication* app = QCoreApplication::instance()) {
        QCoreApplication::postEvent(app, new QEvent(type));
      }
    });
    return true;
  }();
  (void)installed;
}
