#pragma once
// Code page 936 <-> UTF-8 in one pass, without the trip through UTF-16, for texts in which
// every character converts on its own. The tables behind it are filled from the ICU
// converters one character at a time, the first time the character is seen, so the bytes are
// ICU's. Whatever does not convert on its own (invalid input, combining marks, characters
// outside the BMP, bytes ICU substitutes) is declined, and the caller takes the ICU path for
// the whole text. Safe on any thread. Internal to text/.

#include <cstddef>
#include <string>
#include <string_view>

// Writes `utf8` up to its first zero byte in code page 936 into `text`, reusing its storage;
// false when some character needs the ICU path (`text` then holds nothing of use).
bool DirectUtf8ToGbk(std::string_view utf8, std::string& text);

// The same written from byte `at` of `text` on (what is before it stays), `text` then cut to
// the end of what was written.
bool DirectUtf8ToGbkAt(std::string_view utf8, std::string& text, size_t at);

// Writes `text` (code page 936) up to its first zero byte in UTF-8 into `utf8`, reusing its
// storage; false when some byte needs the ICU path (`utf8` then holds nothing of use). It
// takes only characters that come back unchanged through DirectUtf8ToGbk, so on success every
// run of whole characters of `utf8` converts back to the matching run of `text`.
bool DirectGbkToUtf8(std::string_view text, std::string& utf8);

// Writes GbkToUtf8(Utf8ToGbk(utf8)) at `out` (room for utf8.size() bytes) and moves `out` past
// it, when `utf8` holds no zero byte and every character is ASCII, a double-byte character of
// code page 936 that converts back unchanged (copied), or a character of the Basic Multilingual
// Plane that code page 936 lacks (written "?", as the conversion writes it). What is written
// is then the UTF-8 form of plain double-byte text: Utf8ToGbk of any run of its whole
// characters is what the ICU path gives, and GbkToUtf8 of that is the run again. False
// otherwise (what was written is of no use).
bool RoundTripUtf8(std::string_view utf8, char*& out);

// RoundTripUtf8 of `utf8` up to where `mark` (three ASCII bytes, none of them zero) first
// starts, found in the same pass: returns that offset (utf8.size() when the mark is not there)
// with `out` moved past what was written, or npos when RoundTripUtf8 would decline the text
// before the mark.
size_t RoundTripUtf8UpTo(std::string_view utf8, std::string_view mark, char*& out);
