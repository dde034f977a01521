#pragma once
// A page as pieces of text with runs of generated filler between them, so that the site can
// send a page of any size (gigabytes of padding, an endless introduction) without holding it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PageStream {
 public:
  enum class Filler {
    kComment,  // ASCII lines, no "--": fit inside an HTML comment
    kIntro,    // UTF-8 prose, then full stops to the exact size
  };

  // Text and filler are appended in order.
  PageStream& Append(std::string_view text);
  PageStream& AppendFiller(Filler filler, std::uint64_t bytes);

  // Marks the place where PadTo puts its comment: after what has been appended so far.
  void MarkPaddingPoint();

  // Grows the page to `totalBytes` with an HTML comment of filler at the padding point (the
  // start when none was marked); a page that long already stays as it is.
  void PadTo(std::uint64_t totalBytes);

  // Puts a zero byte before everything.
  void PrependZeroByte();

  std::uint64_t Size() const;

  // Bytes [offset, offset + length) appended to `out`, cut at the page's end.
  void AppendBytes(std::uint64_t offset, std::size_t length, std::string& out) const;

  // The whole page in one string: for pages known to be small.
  std::string Whole() const;

 private:
  struct Piece {
    std::string text;           // when fillerBytes is 0
    std::uint64_t fillerBytes;  // else this many bytes of `filler`
    Filler filler;
  };

  std::vector<Piece> pieces_;
  std::size_t paddingPoint_ = 0;  // index into pieces_
  bool split_ = false;            // the next Append starts a piece of its own
};
