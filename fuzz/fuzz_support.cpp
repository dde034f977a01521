/*
 * Failure reporting and independent oracles for the fuzz targets, judging texts with ICU or plain
 * loops rather than the program's converters. The strictness test for GB18030 shares one lazily
 * opened ICU converter, reset before each use, so calls must not overlap.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf8.h>

#include "text/hex_digits.h"

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// A GB18030 decoder that stops at the first byte sequence it cannot map.
UConverter* StrictGb18030() {
  // Opened once on first call and closed at exit. The stop callback makes ucnv_toUnicode report an
  // error instead of writing a substitute.
  static const std::unique_ptr<UConverter, ConverterCloser> converter = [] {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> opened(ucnv_open("gb18030", &error));
    if (U_FAILURE(error)) FuzzFail("cannot open the GB18030 converter");
    ucnv_setToUCallBack(opened.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) FuzzFail("cannot make the GB18030 converter strict");
    return opened;
  }();
  return converter.get();
}

}  // namespace

void FuzzFail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "*** %.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

std::string HexDump(std::string_view bytes) {
  std::string dump;
  for (char c : bytes) {
    if (!dump.empty()) dump.push_back(' ');
    AppendHexByte(dump, static_cast<unsigned char>(c));
  }
  return dump;
}

bool IsGb18030Text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  if (text.empty()) return true;
  UConverter* converter = StrictGb18030();
  // Clears any state a failed earlier conversion left in the shared converter.
  ucnv_resetToUnicode(converter);
  // One unit per byte always suffices: a one- or two-byte sequence gives one unit and a four-byte
  // one at most two, so the target cannot overflow.
  std::u16string wide(text.size() + 1, u'\0');
  UChar* target = wide.data();
  const char* source = text.data();
  UErrorCode error = U_ZERO_ERROR;
  // flush is true, so a sequence cut off at the end of the text fails too.
  ucnv_toUnicode(converter, &target, target + wide.size(), &source, text.data() + text.size(),
                 nullptr, true, &error);
  return U_SUCCESS(error);
}

bool IsUtf8Text(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);
    if (c <= 0) return false;  // malformed (negative) or a zero byte
  }
  return true;
}

// Only ASCII A-Z changes; bytes 0x80 and up stay as they are.
std::string FoldEveryByte(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool PercentDecode(std::string_view encoded, std::string& decoded) {
  decoded.clear();
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      decoded.push_back(encoded[i]);
      continue;
    }
    // Both digits must exist: "%4" at the end, or a lone "%", fails rather than reading past the
    // text.
    if (i + 2 >= encoded.size()) return false;
    const int high = HexDigitValue(encoded[i + 1]);
    const int low = HexDigitValue(encoded[i + 2]);
    if (high < 0 || low < 0) return false;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}
