// For the start-up figure: loaded into a program with LD_PRELOAD by bench/compare, so neither
// novelfetch nor the reference carries any measuring code. Once the top-level window whose
// objectName NF_SHOWN_WINDOW names has been exposed and painted for the first time, it prints
// "shown_ns=" and the monotonic clock in nanoseconds on standard output and ends the process
// at once (nothing after the first paint is measured). It also prints when the libraries were
// loaded ("loaded_ns=") and when the application object was made ("application_ns="), to see
// where the time goes, and at the first paint how many libraries are loaded ("libraries=").
#include <cstdio>
#include <ctime>
#include <link.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

void Report(const char* what) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("%s_ns=%lld\n", what,
              static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
  std::fflush(stdout);
}

// How many shared objects the process has loaded (the program itself, the vDSO and this
// probe included).
void ReportLibraries() {
  int count = 0;
  dl_iterate_phdr(
      [](dl_phdr_info*, size_t, void* data) {
        ++*static_cast<int*>(data);
        return 0;
      },
      &count);
  std::printf("libraries=%d\n", count);
}

void ReportAndEnd() {
  Report("shown");
  ReportLibraries();
  std::fflush(stdout);
  _exit(0);
}

// Runs once every library has been loaded and relocated, before the program's main().
[[gnu::constructor]] void ReportLoaded() { Report("loaded"); }

bool IsWatchedWindow(const QWindow* window) {
  const QString wanted = qEnvironmentVariable("NF_SHOWN_WINDOW");
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowHandle() == window) return widget->objectName() == wanted;
  }
  return false;
}

const auto kReport = static_cast<QEvent::Type>(QEvent::User + 1);

class ShownProbe : public QObject {
 public:
  using QObject::QObject;

  bool event(QEvent* event) override {
    if (event->type() != kReport) return QObject::event(event);
    ReportAndEnd();
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose || reported_) return false;
    const auto* window = qobject_cast<QWindow*>(watched);
    if (window && window->isExposed() && IsWatchedWindow(window)) {
      reported_ = true;
      // The expose is handled by painting the window; the report follows right after it,
      // ahead of whatever the program has queued meanwhile.
      QCoreApplication::postEvent(this, new QEvent(kReport), Qt::HighEventPriority);
    }
    return false;
  }

 private:
  bool reported_ = false;
};

void InstallProbe() {
  Report("application");
  qApp->installEventFilter(new ShownProbe(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
