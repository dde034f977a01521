#pragma once
// A search answer without the "<em>" and "</em>" tags the site marks the keyword with. The
// plain way decodes the body, then removes every "<em>" and then every "</em>" (exact letter
// case); the one-pass way gives the same text in UTF-8 straight from the body, where it can.

#include <string>
#include <string_view>

inline constexpr std::string_view kEmphasisOpen = "<em>";
inline constexpr std::string_view kEmphasisClose = "</em>";

// Utf8ToGbk(bodyUtf8) with every "<em>" removed, then every "</em>" (TextReplaceAll).
std::string TextWithoutEmphasis(std::string_view bodyUtf8);

// Writes GbkToUtf8(TextWithoutEmphasis(bodyUtf8)) into `utf8`, reusing its storage, in one
// pass over the body that copies what lies between the tags. Only done when the body holds no
// zero byte, every character is ASCII, a double-byte character of code page 936 that converts
// back unchanged, or a character of the Basic Multilingual Plane that code page 936 lacks (it
// becomes "?"), and no removal could join a new tag. The text written is then the UTF-8 form of
// plain double-byte text, the subject RegexObject::SearchUtf8 takes. False when that does not
// hold (`utf8` then holds nothing of use): take the plain way.
bool Utf8WithoutEmphasis(std::string_view bodyUtf8, std::string& utf8);
