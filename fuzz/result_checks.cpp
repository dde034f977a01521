/*
 * Checks what a RegexObject leaves after the result pattern has searched a page.
 * CheckResultMatches walks the numbered matches and their groups. It checks that out-of-range
 * numbers answer with empty text and position -2, that every position lies inside the page, and,
 * on a valid GB18030 page, that each text is the page's own bytes and each group sits inside its
 * match. CheckUtf8CutMatchesPlain cleans one body two ways, searches both results and compares
 * everything Results can read from the two objects. Neither looks at more than kMatchesLooked
 * matches.
 */
#include "fuzz/result_checks.h"

#include <memory>
#include <string>

#include "core/builtin_profile.h"
#include "fuzz/fuzz_support.h"
#include "text/code_page.h"
#include "text/emphasis_free.h"
#include "text/regex_object.h"

namespace {

// Whenever there is at least one match, SubmatchCount must equal this.
constexpr int kResultGroups = 6;
constexpr int kMatchesLooked = 64;  // enough to see the numbering; keeps big pages fast

// Match count+1 and match 0 must always answer empty at -2. Submatch 0 and kResultGroups+1 of
// match 1 are asked only when match 1 exists.
void CheckOutside(const RegexObject& regex, int count) {
  int position = 0;
  FUZZ_CHECK(regex.MatchText(count + 1, &position).empty() && position == -2,
             "a match past the last one", "");
  FUZZ_CHECK(regex.MatchText(0, &position).empty() && position == -2, "a match number 0", "");
  if (count == 0) return;
  FUZZ_CHECK(regex.SubmatchText(1, 0, &position).empty() && position == -2,
             "submatch 0 is not outside the submatches", "");
  FUZZ_CHECK(regex.SubmatchText(1, kResultGroups + 1, &position).empty() && position == -2,
             "a submatch past the last group", "");
}

// `text` found at `position`: inside the page, and for a valid page the page's own bytes.
void CheckPiece(std::string_view page, bool validPage, const std::string& text, int position,
                const char* what) {
  // A position equal to page.size() passes, which leaves room for an empty text at the very end.
  FUZZ_CHECK(position >= 0 && static_cast<size_t>(position) <= page.size(), what,
             "position outside the page: " + std::to_string(position));
  // On a page that is not valid GB18030 only the place is checked, not the bytes.
  if (!validPage) return;
  FUZZ_CHECK(page.substr(static_cast<size_t>(position), text.size()) == text, what,
             "text differs from the page at " + std::to_string(position) + ": " + HexDump(text));
}

// Everything a search leaves that a caller can read, as one text.
std::string Results(const RegexObject& regex) {
  std::string all = std::to_string(regex.MatchCount()) + "/" +
                    std::to_string(regex.SkippedMatches()) + "/" +
                    std::to_string(regex.SubmatchCount()) + "\n" + regex.ReplaceMatches("<$&|$1>");
  // Runs one past the last match and one past the last group, so the out-of-range answers are
  // compared too. With 2 matches, m runs 0..3 and g runs 0..7: 32 entries after the header line.
  for (int m = 0; m <= regex.MatchCount() + 1 && m <= kMatchesLooked; ++m) {
    for (int g = 0; g <= kResultGroups + 1; ++g) {
      int position = 0;
      const std::string text =
          g == 0 ? regex.MatchText(m, &position) : regex.SubmatchText(m, g, &position);
      all += "\n" + std::to_string(position) + ":" + text;
    }
  }
  return all;
}

}  // namespace

void CheckUtf8CutMatchesPlain(std::string_view bodyUtf8) {
  std::string utf8;
  // False means the body was not cut the UTF-8 way; the next check ties that to IsUtf8Text.
  const bool valid = Utf8WithoutEmphasis(bodyUtf8, utf8);
  // With no zero byte, find gives npos and substr keeps the whole body.
  FUZZ_CHECK(valid == IsUtf8Text(bodyUtf8.substr(0, bodyUtf8.find('\0'))),
             "the UTF-8 way took a body that is no UTF-8, or left one that is", HexDump(bodyUtf8));
  if (!valid) return;
  const std::string text = TextWithoutEmphasis(bodyUtf8);
  // The UTF-8 cleaning must be byte for byte the plain cleaning turned from GBK into UTF-8.
  FUZZ_CHECK(utf8 == GbkToUtf8(text), "the tags came out of the UTF-8 differently",
             HexDump(utf8) + " instead of " + HexDump(GbkToUtf8(text)));
  RegexObject plain;
  const bool plainRan = plain.Search(kResultPattern, text);
  RegexObject fromUtf8;
  const bool fromUtf8Ran =
      fromUtf8.SearchUtf8(kResultPattern, [&](std::string& subject) { subject = utf8; });
  FUZZ_CHECK(plainRan == fromUtf8Ran, "only one of the two searches ran", "");
  const std::string expected = Results(plain);
  const std::string got = Results(fromUtf8);
  FUZZ_CHECK(got == expected, "the UTF-8 cut differs from the plain one",
             HexDump(got) + " instead of " + HexDump(expected));
}

void CheckResultMatches(const RegexObject& regex, std::string_view page) {
  // Everything from the first zero byte on is dropped before any check; without one, the page
  // stays whole.
  page = page.substr(0, page.find('\0'));
  const bool validPage = IsGb18030Text(page);
  const int count = regex.MatchCount();
  FUZZ_CHECK(count >= 0, "a negative match count", "");
  FUZZ_CHECK(regex.SubmatchCount() == (count > 0 ? kResultGroups : 0),
             "the submatch count is not the pattern's groups", "");
  CheckOutside(regex, count);
  for (int m = 1; m <= count && m <= kMatchesLooked; ++m) {
    int matchPosition = -1;
    const std::string match = regex.MatchText(m, &matchPosition);
    CheckPiece(page, validPage, match, matchPosition, "match text");
    for (int g = 1; g <= kResultGroups; ++g) {
      int position = -1;
      const std::string group = regex.SubmatchText(m, g, &position);
      CheckPiece(page, validPage, group, position, "submatch text");
      if (validPage) {
        FUZZ_CHECK(
            position >= matchPosition && position + group.size() <= matchPosition + match.size(),
            "a submatch outside its match", std::to_string(position));
      }
    }
  }
  // The copy must agree on the count, the first match's text and the pattern.
  const std::unique_ptr<RegexObject> copy = regex.Copy();
  FUZZ_CHECK(copy->MatchCount() == count && copy->MatchText(1) == regex.MatchText(1) &&
                 copy->GetPattern() == regex.GetPattern(),
             "the copy differs", "");
  // With no match on a valid page, a replacement has nothing to replace and must give the page
  // back unchanged.
  if (validPage && count == 0) {
    FUZZ_CHECK(regex.ReplaceMatches("x") == page, "replacing no match changed the page", "");
  }
}
