/*
 * Splits UTF-8 text, added in pieces, into lines ending at LF, CR LF or a lone CR, and passes each
 * line to sink_. Text without a line end is held until a later piece or Finish. afterCr_ carries a
 * CR from the end of one piece so that an LF at the start of the next piece joins it into one line
 * end. Held text longer than kMaxHeldLineBytes is passed on as an unfinished part, and heldStarts_
 * records whether what is held begins a line.
 */
#include "core/text_lines.h"

#include <cstring>

void LineSplitter::Add(std::string_view utf8) {
  if (afterCr_ && !utf8.empty()) {
    afterCr_ = false;
    // The CR that ended the previous piece plus this LF make a single CR LF.
    if (utf8.front() == '\n') utf8.remove_prefix(1);
  }
  while (!utf8.empty()) {
    const void* feed = std::memchr(utf8.data(), '\n', utf8.size());
    const std::size_t end =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - utf8.data()) : utf8.size();
    // A CR other than the one of a CR LF ends a line of its own.
    const void* cr = std::memchr(utf8.data(), '\r', end);
    if (cr) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - utf8.data());
      Emit(utf8.substr(0, at), true);
      if (at + 1 == utf8.size()) {
        afterCr_ = true;
        return;
      }
      // For "a\r\nb": feed is at 2 and the CR at 1. Since at + 1 equals end and there is a feed, 3
      // bytes are removed, leaving "b".
      utf8.remove_prefix(at + 1 + (at + 1 == end && feed ? 1 : 0));
      continue;
    }
    if (!feed) {
      held_.append(utf8);
      if (held_.size() > kMaxHeldLineBytes) {
        sink_.Line(held_, heldStarts_, false);
        held_.clear();
        heldStarts_ = false;
      }
      return;
    }
    Emit(utf8.substr(0, end), true);
    utf8.remove_prefix(end + 1);
  }
}

void LineSplitter::Finish() {
  // Finish closes the held tail as a line. Even with nothing held, a line whose earlier part was
  // passed on after overflow is closed with an empty final part.
  if (!held_.empty() || !heldStarts_) Emit({}, true);
  afterCr_ = false;
}

void LineSplitter::Emit(std::string_view text, bool ends) {
  if (held_.empty() && heldStarts_) {
    sink_.Line(text, true, ends);
    return;
  }
  held_.append(text);
  sink_.Line(held_, heldStarts_, ends);
  held_.clear();
  heldStarts_ = true;
}
