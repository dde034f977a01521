#pragma once
// A search answer without the "<em>" and "</em>" tags the site marks the keyword with. The
// plain way decodes the body, then removes every "<em>" and then every "</em>" (exact letter
// case). On a body that is valid UTF-8 the same two removals, made byte by byte on the UTF-8,
// give exactly the UTF-8 form of the plain way's text: an ASCII byte in UTF-8 is always a whole
// character, the text's own search never matches inside a character, and the conversion takes
// each character to one character and back.

#include <string>
#include <string_view>

inline constexpr std::string_view kEmphasisOpen = "<em>";
inline constexpr std::string_view kEmphasisClose = "</em>";

// Utf8ToGbk(bodyUtf8) with every "<em>" removed, then every "</em>" (TextReplaceAll).
std::string TextWithoutEmphasis(std::string_view bodyUtf8);

// When `bodyUtf8` up to its first zero byte is valid UTF-8, writes it into `utf8` (reusing its
// storage; `utf8` must not hold the body) without every "<em>" and then every "</em>", and
// returns true: `utf8` is then GbkToUtf8(TextWithoutEmphasis(bodyUtf8)). False otherwise
// (`utf8` holds nothing of use): take the plain way.
bool Utf8WithoutEmphasis(std::string_view bodyUtf8, std::string& utf8);
