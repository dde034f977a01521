#pragma once
// UTF-8 text, given piece by piece, cut into lines at LF, CR LF or a lone CR, with bounded
// memory: a line too long to hold is handed on in pieces.

#include <cstddef>
#include <string>
#include <string_view>

// Receives the lines of a LineSplitter.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // `text` is a line without its line end, or a piece of a line longer than kMaxHeldLineBytes:
  // `starts` on the line's first piece, `ends` on its last (both on a whole line).
  virtual void Line(std::string_view text, bool starts, bool ends) = 0;
};

// Longest line handed on whole, in bytes.
inline constexpr std::size_t kMaxHeldLineBytes = std::size_t{1} << 20;

class LineSplitter {
 public:
  explicit LineSplitter(LineSink& sink) : sink_(sink) {}

  // The text's next piece, in whole characters.
  void Add(std::string_view utf8);
  // Hands on a last line that no line end closed.
  void Finish();

 private:
  void Emit(std::string_view text, bool ends);

  LineSink& sink_;
  std::string held_;        // the start of a line whose end has not come yet
  bool heldStarts_ = true;  // held_ is its line's first piece
  bool afterCr_ = false;    // the last piece ended in CR: a LF first in the next belongs to it
};
