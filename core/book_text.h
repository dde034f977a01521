#pragma once
// A book's file as the site serves it (GB18030, or UTF-8) read as UTF-8 text, piece by piece,
// so a book of any size passes through bounded buffers. Nothing is dropped silently: each
// byte sequence that is no character becomes U+FFFD and its bytes are counted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class BookEncoding { kGb18030, kUtf8 };

// "GB18030" or "UTF-8".
std::string_view BookEncodingName(BookEncoding encoding);

// Tells a book's encoding from its bytes, given piece by piece from the first: UTF-8 when they
// begin with a UTF-8 byte order mark or are valid UTF-8 from end to end (a last character cut
// short by the end of the file still counts), else GB18030.
class BookEncodingDetector {
 public:
  BookEncodingDetector();
  ~BookEncodingDetector();
  BookEncodingDetector(const BookEncodingDetector&) = delete;
  BookEncodingDetector& operator=(const BookEncodingDetector&) = delete;

  // The next piece of the book.
  void Add(std::string_view bytes);
  // True once no further byte can change the answer.
  bool Decided() const { return decided_; }
  // The answer once every byte has been added (or once Decided()).
  BookEncoding Result();

 private:
  struct Check;
  std::unique_ptr<Check> check_;
  std::string head_;  // the first bytes, until the byte order mark is told
  bool decided_ = false;
  bool valid_ = true;
};

// BookEncodingDetector over bytes held whole.
BookEncoding DetectBookEncoding(std::string_view bytes);

// Decodes a book given piece by piece into UTF-8 without a byte order mark, line ends kept.
// Output comes in whole characters; a character cut between two pieces is completed by the
// next one.
class BookDecoder {
 public:
  explicit BookDecoder(BookEncoding encoding);
  ~BookDecoder();
  BookDecoder(const BookDecoder&) = delete;
  BookDecoder& operator=(const BookDecoder&) = delete;

  // Appends the UTF-8 form of `bytes`, the book's next piece, to `utf8`. False only when no
  // converter could be had (ICU's data missing), with nothing appended.
  bool Add(std::string_view bytes, std::string& utf8);
  // Appends what is left; bytes of a character the book ends in the middle of count as
  // undecodable.
  bool Finish(std::string& utf8);

  // Bytes so far that were no character (each sequence of them became one U+FFFD).
  std::uint64_t UndecodableBytes() const { return undecodable_; }

 private:
  struct Converters;
  bool Decode(std::string_view bytes, bool flush, std::string& utf8);
  bool DecodeSlowly(std::string_view bytes, bool flush, std::string& utf8);
  void DropByteOrderMark(std::string& utf8, std::size_t from);

  BookEncoding encoding_;
  std::unique_ptr<Converters> converters_;
  std::string carry_;  // GB18030 bytes after the last line feed, waiting for the next one
  std::uint64_t undecodable_ = 0;
  bool atStart_ = true;
};

// The whole of `bytes` decoded at once; `undecodableBytes`, when given, gets the count.
std::string DecodeBookText(std::string_view bytes, BookEncoding encoding,
                           std::uint64_t* undecodableBytes = nullptr);
