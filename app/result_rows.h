#pragma once
// Cutting a search answer into result rows.

#include <string>
#include <string_view>
#include <vector>

class RegexObject;

// One result's cells, in column order: name, author, introduction, book page address, size,
// date (kResultColumns of them).
using ResultRow = std::vector<std::string>;

// Cuts the answer's body `bodyUtf8` (as the site sent it, UTF-8) into rows: the body decoded
// into a code page 936 text (Utf8ToGbk), every "<em>" and then every "</em>" taken out (exact
// letter case; the site marks the keyword in titles with them), then the result pattern run
// over it with `regex` (letter case ignored, every match): one row per match in match order,
// its cells the submatches 1 to 6 in code page 936. No rows when nothing matches or the search
// fails. `regex` keeps the search. `cleanedUtf8`, when given, receives the cleaned text in
// UTF-8; it may be the string `bodyUtf8` views.
std::vector<ResultRow> CutResultRows(RegexObject& regex, std::string_view bodyUtf8,
                                     std::string* cleanedUtf8 = nullptr);
