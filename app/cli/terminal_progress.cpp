/*
 * Builds a download's one-line progress text from its byte counts and a measured rate, and draws
 * it behind a carriage return. Update feeds every report to the rate but redraws at most every
 * kRedrawMs. Clear blanks the last line so later output starts clean.
 */
#include "app/cli/terminal_progress.h"

#include <array>
#include <cstdio>

#include "core/byte_count.h"

namespace {

std::string ByteCount(std::uint64_t bytes) { return ByteCountText(bytes, kBinaryByteUnits); }

// "0:07", "12:30", "1:02:03".
std::string Duration(std::int64_t seconds) {
  std::array<char, 32> text{};
  // An hour or more gets an hours field: 3723 seconds gives "1:02:03", 450 gives "7:30".
  if (seconds >= 3600) {
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text.data(), text.size(), "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text.data();
}

}  // namespace

std::string ProgressLineText(const BookProgress& progress, double bytesPerSecond) {
  std::string line = progress.resumedFrom > 0 ? "resuming: " : "";
  line += ByteCount(progress.received);
  if (progress.total > 0) {
    // Capped at 100 when more than the announced total arrived; 50 MiB of 200 MiB gives 25.
    const std::uint64_t percent =
        progress.received >= progress.total ? 100 : progress.received * 100 / progress.total;
    line += " of " + ByteCount(progress.total) + "  " + std::to_string(percent) + "%";
  }
  if (bytesPerSecond >= 1) {
    line += "  " + ByteCount(static_cast<std::uint64_t>(bytesPerSecond)) + "/s";
  }
  const std::int64_t left = SecondsLeft(progress.received, progress.total, bytesPerSecond);
  // A negative estimate means no time left is shown.
  if (left >= 0) line += "  " + Duration(left) + " left";
  return line;
}

TerminalProgress::TerminalProgress(std::function<void(std::string_view)> write,
                                   std::function<std::int64_t()> now)
    : write_(std::move(write)), now_(std::move(now)) {}

void TerminalProgress::Update(const BookProgress& progress) {
  const std::int64_t now = now_();
  // Each report feeds the rate, drawn or not, so the speed also counts the reports skipped between
  // redraws.
  rate_.Add(now, progress.received);
  if (drawn_ && now - drawnAt_ < kRedrawMs) return;
  const std::string text = ProgressLineText(progress, rate_.BytesPerSecond());
  // Spaces cover what is left of a longer line before: no terminal control sequence needed.
  std::string line(1, '\r');
  line += text;
  // A 40-character line after a 46-character one gets 6 trailing spaces.
  if (text.size() < width_) line.append(width_ - text.size(), ' ');
  write_(line);
  width_ = text.size();
  drawn_ = true;
  drawnAt_ = now;
}

void TerminalProgress::Clear() {
  if (!drawn_) return;
  // A carriage return at each end around width_ spaces: the whole last line is covered and the
  // cursor ends at its start.
  std::string blank(width_ + 2, ' ');
  blank.front() = blank.back() = '\r';
  write_(blank);
  drawn_ = false;
  width_ = 0;
}
