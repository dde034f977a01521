/*
 * Decides a book's encoding and decodes it to UTF-8 with ICU, one piece at a time.
 * BookEncodingDetector runs a strict UTF-8 converter over the bytes until one fails or a UTF-8
 * byte order mark opens the file; text that is not valid UTF-8 is read as GB18030. BookDecoder
 * keeps a pivot between its converters across calls, writes U+FFFD for each undecodable sequence
 * and counts its bytes. For GB18030 it holds back text after the last line feed, so whole lines
 * can take the faster GbkToUtf8 path. Pieces go to Add, and Finish must follow once to flush what
 * is held.
 */
#include "core/book_text.h"

#include <array>
#include <cstring>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "text/code_page.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// A line that long without a line feed is decoded without waiting for its end.
constexpr std::size_t kCarryLimit = std::size_t{1} << 20;

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Returns null when ICU cannot open the converter; every caller checks for that.
ConverterPtr OpenConverter(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) converter.reset();
  return converter;
}

// Writes U+FFFD for each sequence that is no character, and counts its bytes.
void CountAndReplace(const void* context, UConverterToUnicodeArgs* args, const char*,
                     int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  // ICU also calls with reset, close and clone reasons, which sort above UCNV_IRREGULAR; those are
  // ignored.
  if (reason > UCNV_IRREGULAR) return;
  *static_cast<std::uint64_t*>(const_cast<void*>(context)) += static_cast<std::uint64_t>(length);
  static constexpr UChar kReplacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

}  // namespace

std::string_view BookEncodingName(BookEncoding encoding) {
  return encoding == BookEncoding::kUtf8 ? "UTF-8" : "GB18030";
}

struct BookEncodingDetector::Check {
  ConverterPtr utf8 = OpenConverter("UTF-8");
  // The decoded text is thrown away; only whether conversion fails matters.
  std::array<UChar, 4096> scratch{};

  // False at the first byte that is not UTF-8; a character cut short at the end counts as
  // whole when `flush`.
  bool Valid(std::string_view bytes, bool flush) {
    if (!utf8) return false;
    const char* source = bytes.data();
    const char* const end = source + bytes.size();
    for (;;) {
      UChar* target = scratch.data();
      UErrorCode error = U_ZERO_ERROR;
      ucnv_toUnicode(utf8.get(), &target, scratch.data() + scratch.size(), &source, end, nullptr,
                     flush, &error);
      // A full scratch buffer only means more to convert; the source pointer has advanced, so the
      // loop resumes.
      if (error == U_BUFFER_OVERFLOW_ERROR) continue;
      // A character cut short at the very end still counts as UTF-8, so a file truncated
      // mid-character is not read as GB18030.
      return U_SUCCESS(error) || error == U_TRUNCATED_CHAR_FOUND;
    }
  }
};

BookEncodingDetector::BookEncodingDetector() : check_(std::make_unique<Check>()) {
  if (check_->utf8) {
    UErrorCode error = U_ZERO_ERROR;
    // The stop callback makes the first invalid byte an error instead of a replacement.
    ucnv_setToUCallBack(check_->utf8.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &error);
  }
}

BookEncodingDetector::~BookEncodingDetector() = default;

void BookEncodingDetector::Add(std::string_view bytes) {
  if (decided_) return;
  // The first three bytes are gathered even when they arrive in several pieces. A byte order mark
  // ends detection without checking the rest.
  if (head_.size() < kByteOrderMark.size()) {
    head_.append(bytes.substr(0, kByteOrderMark.size() - head_.size()));
    if (head_ == kByteOrderMark) {
      decided_ = true;
      return;
    }
  }
  if (!check_->Valid(bytes, false)) {
    valid_ = false;
    decided_ = true;
  }
}

BookEncoding BookEncodingDetector::Result() {
  // If undecided, a final flush checks any character still pending in the converter.
  if (!decided_) {
    valid_ = check_->Valid({}, true);
    decided_ = true;
  }
  return valid_ ? BookEncoding::kUtf8 : BookEncoding::kGb18030;
}

// One-shot detection over a single buffer.
BookEncoding DetectBookEncoding(std::string_view bytes) {
  BookEncodingDetector detector;
  detector.Add(bytes);
  return detector.Result();
}

struct BookDecoder::Converters {
  // The pivot holds UTF-16 between the two converters. Its pointers persist across calls, so text
  // converted from the source but not yet written out is not lost. `reset` is true only for the
  // first call.
  static constexpr std::size_t kPivotUnits = 4096;
  ConverterPtr from;
  ConverterPtr to = OpenConverter("UTF-8");
  std::array<UChar, kPivotUnits> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  bool reset = true;

  // Nothing held back from an earlier piece.
  bool Idle() const {
    UErrorCode error = U_ZERO_ERROR;
    // True when the pivot is empty and the source converter holds no partial character.
    return pivotSource == pivotTarget && ucnv_toUCountPending(from.get(), &error) <= 0;
  }
};

BookDecoder::BookDecoder(BookEncoding encoding)
    : encoding_(encoding), converters_(std::make_unique<Converters>()) {
  converters_->from = OpenConverter(encoding == BookEncoding::kUtf8 ? "UTF-8" : "GB18030");
  // If any converter fails to open, converters_ becomes null, and Add and Finish then return
  // false.
  if (!converters_->from || !converters_->to) {
    converters_.reset();
    return;
  }
  UErrorCode error = U_ZERO_ERROR;
  // The callback adds to this decoder's undecodable_, which UndecodableBytes reports.
  ucnv_setToUCallBack(converters_->from.get(), CountAndReplace, &undecodable_, nullptr, nullptr,
                      &error);
  if (U_FAILURE(error)) converters_.reset();
}

BookDecoder::~BookDecoder() = default;

bool BookDecoder::Add(std::string_view bytes, std::string& utf8) {
  if (!converters_) return false;
  const std::size_t from = utf8.size();
  bool ok = true;
  // UTF-8 input always takes the counting conversion.
  if (encoding_ == BookEncoding::kUtf8) {
    ok = DecodeSlowly(bytes, false, utf8);
  } else {
    // A line feed is never part of a GB18030 character, so text up to one decodes on its own
    // and the fast conversion can take it whole.
    const std::size_t lastFeed = bytes.rfind('\n');
    // A piece with no line feed is only carried over. Once the carry reaches 1 MiB it is decoded
    // slowly, so the converter keeps any character cut at the end.
    if (lastFeed == std::string_view::npos) {
      carry_.append(bytes);
      if (carry_.size() >= kCarryLimit) {
        ok = DecodeSlowly(carry_, false, utf8);
        carry_.clear();
      }
    } else {
      std::size_t begin = 0;
      if (!carry_.empty()) {
        // The first line feed ends the carried line. With carry "ab" and piece "c\nd\ne", "abc\n"
        // is decoded, then "d\n", and "e" is carried.
        begin = bytes.find('\n') + 1;
        carry_.append(bytes.substr(0, begin));
        ok = Decode(carry_, false, utf8);
        carry_.clear();
      }
      if (lastFeed + 1 > begin)
        ok = Decode(bytes.substr(begin, lastFeed + 1 - begin), false, utf8) && ok;
      carry_.assign(bytes.substr(lastFeed + 1));
    }
  }
  // Only the first non-empty output has a byte order mark removed.
  DropByteOrderMark(utf8, from);
  return ok;
}

bool BookDecoder::Finish(std::string& utf8) {
  if (!converters_) return false;
  const std::size_t from = utf8.size();
  // The carried rest is decoded with flush, so the converter ends its state here.
  bool ok = Decode(carry_, true, utf8);
  carry_.clear();
  DropByteOrderMark(utf8, from);
  return ok;
}

bool BookDecoder::Decode(std::string_view bytes, bool flush, std::string& utf8) {
  // The fast conversion takes whole GB18030 text without zero bytes; it writes U+FFFD for
  // anything else, and then the counting conversion does the piece again.
  if (encoding_ == BookEncoding::kGb18030 && !bytes.empty() && converters_->Idle() &&
      std::memchr(bytes.data(), '\0', bytes.size()) == nullptr) {
    std::string fast = GbkToUtf8(bytes);
    // Any U+FFFD in the fast output sends the piece down the counting path, even one the text
    // really contains.
    if (fast.find(kReplacementUtf8) == std::string::npos) {
      if (utf8.empty()) {
        // Moving avoids a copy when nothing is in the output yet.
        utf8 = std::move(fast);
      } else {
        utf8 += fast;
      }
      // With flush, a call with no bytes ends the ICU converter's state.
      return flush ? DecodeSlowly({}, true, utf8) : true;
    }
  }
  return DecodeSlowly(bytes, flush, utf8);
}

bool BookDecoder::DecodeSlowly(std::string_view bytes, bool flush, std::string& utf8) {
  Converters& c = *converters_;
  static constexpr char kNothing = 0;  // ICU takes no null source, even for no bytes
  const char* source = bytes.empty() ? &kNothing : bytes.data();
  const char* const sourceEnd = source + bytes.size();
  for (;;) {
    const std::size_t at = utf8.size();
    // One byte never gives more than U+FFFD's three.
    utf8.resize(at + 3 * static_cast<std::size_t>(sourceEnd - source) + 64);
    char* target = utf8.data() + at;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_convertEx(c.to.get(), c.from.get(), &target, utf8.data() + utf8.size(), &source, sourceEnd,
                   c.pivot.data(), &c.pivotSource, &c.pivotTarget, c.pivot.data() + c.pivot.size(),
                   c.reset, flush, &error);
    c.reset = false;
    utf8.resize(static_cast<std::size_t>(target - utf8.data()));
    // On overflow, the loop grows the string again and appends after what is already converted.
    if (error == U_BUFFER_OVERFLOW_ERROR) continue;
    return U_SUCCESS(error);
  }
}

void BookDecoder::DropByteOrderMark(std::string& utf8, std::size_t from) {
  // Checks only the first call that produces text; later output is never touched.
  if (!atStart_ || utf8.size() == from) return;
  atStart_ = false;
  if (std::string_view(utf8).substr(from).starts_with(kByteOrderMark)) {
    utf8.erase(from, kByteOrderMark.size());
  }
}

std::string DecodeBookText(std::string_view bytes, BookEncoding encoding,
                           std::uint64_t* undecodableBytes) {
  BookDecoder decoder(encoding);
  std::string utf8;
  decoder.Add(bytes, utf8);
  decoder.Finish(utf8);
  // The results of Add and Finish are not checked here, so a decoder that could not open its
  // converters yields an empty text.
  if (undecodableBytes) *undecodableBytes = decoder.UndecodableBytes();
  return utf8;
}
