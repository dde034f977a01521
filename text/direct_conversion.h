#pragma once
// GB18030 <-> UTF-8 in one pass, without the trip through UTF-16. Characters of one and two
// bytes and the four-byte ones of the Basic Multilingual Plane come from tables filled from
// ICU's converter one character at a time, the first time the character is seen, so the bytes
// are ICU's; the four-byte characters beyond that plane follow GB18030's own arithmetic (the
// tests hold it against ICU over the whole range). Invalid input is declined, and the caller
// takes the ICU path, which writes substitutes. Safe on any thread. Internal to text/.

#include <string>
#include <string_view>

// Appends the GB18030 form of `utf8` to `text`; false when `utf8` is not valid UTF-8 (`text`
// is then as it was). A zero byte is converted like any other ASCII byte.
bool DirectUtf8ToGbk(std::string_view utf8, std::string& text);

// Appends the UTF-8 form of the GB18030 `text` to `utf8`; false when `text` holds a byte
// sequence that is no GB18030 character (`utf8` is then as it was).
bool DirectGbkToUtf8(std::string_view text, std::string& utf8);
