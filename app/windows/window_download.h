#pragma once
// A book's download run from a window's "下载" handler. The handler blocks until the download
// has ended, but the transfer runs on a worker while the window thread goes on handling every
// event, so the windows repaint, show the progress and never look hung. Meanwhile every
// control of the program's windows is disabled but the download's "取消", which stops it, as
// Esc does in any of them; a stopped download keeps its part file for the next one to resume.
// Window thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/formatted_save.h"

class QAbstractButton;
class WorkerThread;

// How often the windows hear of a running download's progress, in milliseconds.
inline constexpr int kProgressIntervalMs = 100;

// What the windows show of a running download.
struct DownloadProgressShown {
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // 0 while the server has not said it
  double bytesPerSecond = 0;
  bool resuming = false;  // the download continues a part file an earlier one left
};

class WindowDownload {
 public:
  using Show = std::function<void(const DownloadProgressShown&)>;

  WindowDownload() = default;
  // Carries out the close requests put off during the download; they run once the handler
  // has returned to the event loop, so no window goes while its handler is still running.
  ~WindowDownload();
  WindowDownload(const WindowDownload&) = delete;
  WindowDownload& operator=(const WindowDownload&) = delete;

  // DownloadAndSaveFormatted (the book's name is format.book.title), returning when it has
  // ended. `cancel` is shown and enabled for as
  // long as the download runs and stops it when clicked (hidden again afterwards); every other
  // control of the program's windows is disabled meanwhile and enabled again afterwards.
  // `show` runs on the window thread when the download starts, about every
  // kProgressIntervalMs while it runs and once at its end.
  FormattedSave Run(std::string_view address, std::string_view directory,
                    const BookFormatOptions& format, QAbstractButton* cancel, const Show& show);

  // Stops the running download, as "取消" does; false when none runs.
  static bool CancelRunning();

  // For a window's close handling: while a download runs, puts the request off until the
  // download's handler has returned and gives true (the caller ignores the request now),
  // stopping the download first when `cancelDownload` is set; otherwise false.
  static bool PutOffClose(QWidget* window, bool cancelDownload = false);

 private:
  struct Transfer;

  FormattedSave Wait(const WorkerThread& worker, const Transfer& transfer, const Show& show);

  std::shared_ptr<Transfer> transfer_;
  std::vector<QPointer<QWidget>> putOff_;
};
