#pragma once
// Conversions between texts (GB18030), UTF-16 and UTF-8. GB18030 holds every Unicode
// character and is byte for byte code page 936 (GBK) for every character that holds, so a
// valid text and its UTF-8 form convert into each other exactly. Invalid input never fails:
// it is decoded with substitutes (U+FFFD); only a lone surrogate, which is no character at
// all, becomes "?". Code page numbers are Windows' own: 936, 54936 and 0 (the ANSI code page)
// all mean GB18030 here; 65001 is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/bytes.h"

inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageGb18030 = 54936;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageAnsi = 0;

// The UTF-8 bytes of a text, as a text; up to the text's first zero byte.
std::string GbkToUtf8(std::string_view text);

// `text` read in `codePage`, as UTF-16 followed by one zero unit.
std::u16string TextToWide(std::string_view text, int codePage = kCodePageUtf8);

// UTF-16 (up to its first zero unit) written in `codePage`, up to the first zero byte.
std::string WideToText(std::u16string_view wide, int codePage = kCodePageAnsi);

// A UTF-8 body decoded into a text, cut at the first zero byte.
std::string Utf8ToGbk(std::string_view bytes);
inline std::string Utf8ToGbk(const Bytes& bytes) { return Utf8ToGbk(BytesView(bytes)); }

// UTF-8 as UTF-16, without a terminator.
std::u16string Utf8ToWide(std::string_view bytes);

// UTF-16 as a text, up to the first zero byte. Nothing is precomposed: every character,
// combining marks included, has its own GB18030 form.
std::string WideToGbk(std::u16string_view wide);
