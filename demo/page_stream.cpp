/*
 * Builds a page as a list of pieces, each either literal text or filler, whose bytes are made only
 * when read. Any byte range can therefore be served without holding gigabytes of padding in
 * memory. Append merges text into the last text piece, and MarkPaddingPoint marks where PadTo will
 * later insert an HTML comment that brings the page to an exact size. PrependZeroByte keeps that
 * mark on the same piece. Size and AppendBytes walk the pieces in order.
 */
#include "demo/page_stream.h"

#include <algorithm>

namespace {

constexpr std::string_view kCommentLine =
    "demo padding, not part of the page: 0123456789 abcdefghijklmnopqrstuvwxyz\r\n";
constexpr std::string_view kIntroRun = "很长很长的简介，一直写下去。";  // whole UTF-8 characters
constexpr char kIntroTail = '.';
constexpr std::string_view kCommentOpen = "<!--\r\n";
constexpr std::string_view kCommentClose = "\r\n-->\r\n";

// Byte `at` of `bytes` bytes of filler: the run repeated, then (for the intro) full stops
// where a whole run no longer fits, so the filler stays valid UTF-8 at any size.
void AppendFillerBytes(PageStream::Filler filler, std::uint64_t bytes, std::uint64_t at,
                       std::size_t length, std::string& out) {
  const std::string_view run = filler == PageStream::Filler::kComment ? kCommentLine : kIntroRun;
  // Comment filler repeats its line up to the very last byte, cutting it anywhere. Intro filler
  // keeps only whole runs: a 42-byte run in 100 bytes gives 84 bytes of runs and 16 full stops.
  const std::uint64_t wholeRuns =
      filler == PageStream::Filler::kComment ? bytes : bytes / run.size() * run.size();
  const std::uint64_t end = at + length;
  while (at < end) {
    if (at >= wholeRuns) {
      out.append(static_cast<std::size_t>(end - at), kIntroTail);
      return;
    }
    const std::size_t from = static_cast<std::size_t>(at % run.size());
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>({run.size() - from, end - at, wholeRuns - at}));
    out.append(run.substr(from, count));
    at += count;
  }
}

}  // namespace

PageStream& PageStream::Append(std::string_view text) {
  if (text.empty()) return *this;
  // A filler piece at the end, or a padding point just marked, starts a new text piece, so that
  // paddingPoint_ stays an index between pieces.
  if (split_ || pieces_.empty() || pieces_.back().fillerBytes != 0) {
    pieces_.push_back({std::string(text), 0, Filler::kComment});
    split_ = false;
  } else {
    pieces_.back().text.append(text);
  }
  return *this;
}

PageStream& PageStream::AppendFiller(Filler filler, std::uint64_t bytes) {
  // A zero count adds nothing, since fillerBytes of 0 is what marks a text piece.
  if (bytes > 0) pieces_.push_back({{}, bytes, filler});
  return *this;
}

void PageStream::MarkPaddingPoint() {
  paddingPoint_ = pieces_.size();
  split_ = true;
}

void PageStream::PadTo(std::uint64_t totalBytes) {
  const std::uint64_t frame = kCommentOpen.size() + kCommentClose.size();
  const std::uint64_t size = Size();
  // The comment frame alone takes 13 bytes. A target no larger than the page plus that frame is
  // left alone.
  if (totalBytes <= size + frame) return;
  const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(paddingPoint_);
  // For a 1000-byte page padded to 5000, the filler gets 3987 bytes, and 1000 + 6 + 3987 + 7 =
  // 5000. Size is measured now, so pieces added afterwards make the page longer than the target.
  pieces_.insert(at, {{std::string(kCommentOpen), 0, Filler::kComment},
                      {{}, totalBytes - size - frame, Filler::kComment},
                      {std::string(kCommentClose), 0, Filler::kComment}});
}

void PageStream::PrependZeroByte() {
  pieces_.insert(pieces_.begin(), {std::string(1, '\0'), 0, Filler::kComment});
  // The insert shifts every piece by one, so the mark moves with the piece it pointed to.
  ++paddingPoint_;
}

std::uint64_t PageStream::Size() const {
  std::uint64_t size = 0;
  for (const Piece& piece : pieces_)
    size += piece.fillerBytes ? piece.fillerBytes : piece.text.size();
  return size;
}

void PageStream::AppendBytes(std::uint64_t offset, std::size_t length, std::string& out) const {
  std::uint64_t start = 0;
  for (const Piece& piece : pieces_) {
    if (length == 0) return;
    const std::uint64_t size = piece.fillerBytes ? piece.fillerBytes : piece.text.size();
    // Pieces wholly before `offset` are skipped. After one piece is read, `offset` equals the next
    // piece's start, so reading goes on there; a range past the end appends nothing.
    if (offset < start + size) {
      const std::uint64_t at = offset - start;
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(length, size - at));
      if (piece.fillerBytes) {
        AppendFillerBytes(piece.filler, piece.fillerBytes, at, count, out);
      } else {
        out.append(piece.text, static_cast<std::size_t>(at), count);
      }
      offset += count;
      length -= count;
    }
    start += size;
  }
}

std::string PageStream::Whole() const {
  std::string page;
  AppendBytes(0, static_cast<std::size_t>(Size()), page);
  return page;
}
