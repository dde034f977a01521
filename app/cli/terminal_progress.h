#pragma once
// The one line of progress that `download` and `get` keep on stderr when it is a terminal:
// the bytes received, the total when the server said it, the percentage, the speed and the
// time left. Redrawn at most every kRedrawMs, cleared at the end. Numbers only: nothing a site
// sent reaches the terminal through it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/save_book.h"
#include "core/transfer_rate.h"

// "12.5 MiB of 200.0 MiB  6%  3.1 MiB/s  1:01 left"; without a total the bytes and the speed
// alone; "resuming: " in front while a part file is being continued.
std::string ProgressLineText(const BookProgress& progress, double bytesPerSecond);

class TerminalProgress {
 public:
  static constexpr std::int64_t kRedrawMs = 100;

  // `write` puts bytes on the terminal; `now` is a steady clock in milliseconds.
  TerminalProgress(std::function<void(std::string_view)> write, std::function<std::int64_t()> now);

  // Takes the download's progress; draws the line over the last one when kRedrawMs have
  // passed since that (the first at once).
  void Update(const BookProgress& progress);
  // Blanks the line drawn last, if any, and puts the cursor back at its start.
  void Clear();

 private:
  std::function<void(std::string_view)> write_;
  std::function<std::int64_t()> now_;
  TransferRate rate_;
  std::int64_t drawnAt_ = 0;
  bool drawn_ = false;
  size_t width_ = 0;  // of the line drawn last
};
