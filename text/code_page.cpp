/*
 * Converts between GB18030 texts, UTF-16 and UTF-8 through per-thread ICU converters, trying the
 * one-pass direct conversion first for GB18030 and UTF-8 and falling back to ICU, which writes
 * substitutes, when it declines. Most inputs are cut at their first zero.
 */
#include "text/code_page.h"

#include "text/direct_conversion.h"
#include "text/icu_converter.h"

namespace {

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::u16string_view UpToZero(std::u16string_view wide) { return wide.substr(0, wide.find(u'\0')); }

}  // namespace

std::u16string TextToWide(std::string_view text, int codePage) {
  std::u16string wide = DecodeWith(ConverterFor(codePage), UpToZero(text));
  // Because the input was cut at its first zero byte, this appended unit is the only zero.
  wide.push_back(u'\0');
  return wide;
}

std::string WideToText(std::u16string_view wide, int codePage) {
  return std::string(UpToZero(EncodeWith(ConverterFor(codePage), UpToZero(wide))));
}

std::string GbkToUtf8(std::string_view text) {
  text = UpToZero(text);
  std::string utf8;
  // On invalid input the direct path returns false and leaves `utf8` empty, so the ICU path
  // converts the whole text afresh.
  if (DirectGbkToUtf8(text, utf8)) return utf8;
  return EncodeWith(ConverterFor(kCodePageUtf8), DecodeWith(ConverterFor(kCodePageGb18030), text));
}

std::u16string Utf8ToWide(std::string_view bytes) {
  return DecodeWith(ConverterFor(kCodePageUtf8), bytes);
}

std::string WideToGbk(std::u16string_view wide) {
  std::string text = EncodeWith(ConverterFor(kCodePageGb18030), wide);
  // The input is not cut, so a zero unit in `wide` encodes as a zero byte; the text ends there.
  text.resize(UpToZero(text).size());
  return text;
}

std::string Utf8ToGbk(std::string_view bytes) {
  bytes = UpToZero(bytes);
  std::string text;
  if (DirectUtf8ToGbk(bytes, text)) return text;
  return WideToGbk(Utf8ToWide(bytes));
}
