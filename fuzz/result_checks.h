#pragma once
// Checks shared by the two result-pattern targets: what a RegexObject promises about its
// matches, whatever the page.

#include <string_view>

class RegexObject;

// Match and submatch numbering, the "outside" answers, positions inside the page, and for a
// valid GB18030 page that every text is the page's own bytes at its position.
void CheckResultMatches(const RegexObject& regex, std::string_view page);

// Cutting `bodyUtf8` the UTF-8 way (Utf8WithoutEmphasis, then RegexObject::SearchUtf8) is
// taken exactly when the body is valid UTF-8 up to its first zero byte, and then leaves exactly
// what the plain way leaves (TextWithoutEmphasis, then Search): the cleaned text, the counts,
// every text and position, the replacements.
void CheckUtf8CutMatchesPlain(std::string_view bodyUtf8);
