#pragma once
// Checks shared by the two result-pattern targets: what a RegexObject promises about its
// matches, whatever the page.

#include <string_view>

class RegexObject;

// Match and submatch numbering, the "outside" answers, positions inside the page, and for a
// valid code page 936 page that every text is the page's own bytes at its position.
void CheckResultMatches(const RegexObject& regex, std::string_view page);

// Cutting `bodyUtf8` the one-pass way (Utf8WithoutEmphasis, then RegexObject::SearchUtf8), when
// that way takes it, leaves exactly what the plain way leaves (TextWithoutEmphasis, then
// Search): the cleaned text, the counts, every text and position, the replacements.
void CheckOnePassCutMatchesPlain(std::string_view bodyUtf8);
