#include "app/windows/window_download.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "core/transfer_rate.h"
#include "sys/form_window.h"
#include "sys/tick_count.h"
#include "sys/worker.h"

namespace {

WindowDownload* running = nullptr;  // the download whose handler is waiting, if any

// The wait cursor over every window while the download runs.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Controls that only show something keep their look; they take no input that matters.
bool OnlyShows(const QWidget* control) {
  return qobject_cast<const QLabel*>(control) || qobject_cast<const QProgressBar*>(control) ||
         qobject_cast<const QStatusBar*>(control);
}

// While the download runs the windows take all input, so that "取消" and Esc get theirs; the
// rest of their controls are disabled meanwhile, so no other handler can start under the
// waiting one. Undone when it goes.
class InputFence : public QObject {
 public:
  InputFence(QAbstractButton* cancel, std::function<void()> onCancel)
      : cancel_(cancel), onCancel_(std::move(onCancel)) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!qobject_cast<FormWindow*>(window)) continue;
      for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control == cancel || control->isWindow() || OnlyShows(control) ||
            control->testAttribute(Qt::WA_Disabled)) {
          continue;
        }
        control->setEnabled(false);
        disabled_.emplace_back(control);
      }
    }
    if (cancel_) {
      cancel_->setEnabled(true);
      cancel_->show();
      clicked_ = QObject::connect(cancel_, &QAbstractButton::clicked, [this] { onCancel_(); });
    }
    QApplication::instance()->installEventFilter(this);
  }

  ~InputFence() override {
    QApplication::instance()->removeEventFilter(this);
    QObject::disconnect(clicked_);
    if (cancel_) cancel_->hide();
    for (const QPointer<QWidget>& control : disabled_) {
      if (control) control->setEnabled(true);
    }
  }

  InputFence(const InputFence&) = delete;
  InputFence& operator=(const InputFence&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Esc in one of the program's windows; a notice keeps its own Esc.
    const auto* widget = qobject_cast<QWidget*>(watched);
    const bool escape =
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && widget &&
        qobject_cast<FormWindow*>(widget->window());
    if (escape && event->type() == QEvent::ShortcutOverride) {
      // Taken here, so MainWindow's Esc shortcut does not swallow the key press.
      event->accept();
      return true;
    }
    if (escape) {
      onCancel_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QAbstractButton> cancel_;
  std::function<void()> onCancel_;
  QMetaObject::Connection clicked_;
  std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace

struct WindowDownload::Transfer {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> resuming{false};
  std::atomic<bool> cancel{false};
  FormattedSave saved;  // the worker's, read once it has finished
};

WindowDownload::~WindowDownload() {
  for (const QPointer<QWidget>& window : putOff_) {
    if (!window) continue;
    QMetaObject::invokeMethod(
        window, [window] { window->close(); }, Qt::QueuedConnection);
  }
}

FormattedSave WindowDownload::Run(std::string_view address, std::string_view directory,
                                  const BookFormatOptions& format, QAbstractButton* cancel,
                                  const Show& show) {
  auto transfer = std::make_shared<Transfer>();
  WorkerHandle worker =
      StartWorker([transfer, address = std::string(address), directory = std::string(directory),
                   format](int, const std::atomic<bool>& stop) {
        SaveOptions options;
        options.cancel = &transfer->cancel;
        // The program's end stops the worker as a cancel does.
        options.progress = [&](const BookProgress& progress) {
          transfer->received.store(progress.received, std::memory_order_relaxed);
          transfer->total.store(progress.total, std::memory_order_relaxed);
          transfer->resuming.store(progress.resumedFrom > 0, std::memory_order_relaxed);
          return !stop.load();
        };
        transfer->saved = DownloadAndSaveFormatted(address, directory, format, options);
        return 0;
      });
  // Without a thread to spare, the download blocks the window thread outright.
  if (!worker) return DownloadAndSaveFormatted(address, directory, format);

  transfer_ = transfer;
  const BusyCursor busy;
  const InputFence fence(cancel, [transfer] { transfer->cancel.store(true); });
  WindowDownload* outer = std::exchange(running, this);
  FormattedSave saved = Wait(*worker, *transfer, show);
  running = outer;
  transfer_.reset();
  return saved;
}

FormattedSave WindowDownload::Wait(const WorkerThread& worker, const Transfer& transfer,
                                   const Show& show) {
  // Wakes the wait below at least this often; a worker that ends wakes it too.
  QTimer tick;
  tick.start(kProgressIntervalMs);
  TransferRate rate;
  auto showNow = [&](std::int64_t now) {
    const std::uint64_t received = transfer.received.load(std::memory_order_relaxed);
    rate.Add(now, received);
    show({received, transfer.total.load(std::memory_order_relaxed), rate.BytesPerSecond(),
          transfer.resuming.load(std::memory_order_relaxed)});
  };
  std::int64_t shownAt = TickCount();
  showNow(shownAt);
  while (!worker.Finished()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::int64_t now = TickCount();
    if (now - shownAt >= kProgressIntervalMs) {
      shownAt = now;
      showNow(now);
    }
  }
  showNow(TickCount());
  return transfer.saved;
}

bool WindowDownload::CancelRunning() {
  if (!running || !running->transfer_) return false;
  running->transfer_->cancel.store(true);
  return true;
}

bool WindowDownload::PutOffClose(QWidget* window, bool cancelDownload) {
  if (!running || !window) return false;
  if (cancelDownload) CancelRunning();
  std::vector<QPointer<QWidget>>& putOff = running->putOff_;
  if (std::find(putOff.begin(), putOff.end(), window) == putOff.end()) putOff.emplace_back(window);
  return true;
}
