/*
 * Words download progress for the windows: a whole percent capped at 100, or -1 when the total is
 * unknown, and a text of received bytes, the total and the speed.
 */
#include "app/windows/progress_text.h"

#include <array>
#include <cstdio>

int ProgressPercent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  if (received >= total) return 100;
  return static_cast<int>(received * 100 / total);
}

std::string ProgressText(std::uint64_t received, std::uint64_t total, double bytesPerSecond,
                         bool resuming) {
  const std::string start = resuming ? "续传：" : "";
  if (received == 0 && total == 0) return start + "正在连接……";
  std::string text = start + ByteCountText(received);
  if (total != 0) text += " / " + ByteCountText(total);
  // Below one byte per second no speed is shown, which also covers 0 before any rate has been
  // measured.
  if (bytesPerSecond >= 1) {
    text += "，" + ByteCountText(static_cast<std::uint64_t>(bytesPerSecond)) + "/秒";
  }
  return text;
}
