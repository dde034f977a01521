#pragma once
// One regular-expression search over a text, then its matches and submatches by number (both
// from 1). The syntax and options are those of the script engines' RegExp: lazy quantifiers,
// numbered groups, "[\s\S]" to cross lines, a dot that never matches a line break. Nothing
// throws: a rejected pattern leaves the object as before any search (count 0, ""). A match
// limit stops catastrophic backtracking one match at a time: a candidate match that runs away
// is skipped (SkippedMatches counts it) and the search goes on after it, so one bad row stays
// one bad row. Skips are allowed one, plus one for every four matches found before: a search
// whose runaways outrun that fails as a whole (a page without a match at its second runaway).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct RegexOptions {
  bool caseSensitive = false;  // IgnoreCase is its negation
  bool multiLine = true;       // ^ and $ at every line
  bool global = true;          // every match, not only the first
  bool quoteToken = false;     // "#引号" in the pattern stands for a double quote
};

class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject&) = delete;
  RegexObject& operator=(const RegexObject&) = delete;

  // Whether `pattern` (a text, as Search takes it) compiles with `options`; when it does not
  // and `reason` is given, it receives why in plain English (the engine's message and where).
  static bool CheckPattern(std::string_view pattern, const RegexOptions& options,
                           std::string* reason);

  // Runs the search and keeps its results; true when the search ran (even with no match).
  bool Search(std::string_view pattern, std::string_view subject, RegexOptions options = {});

  // Search over a subject the caller holds in UTF-8: `writeSubject` writes it into the string
  // it is handed (storage the object keeps from search to search; write over what it holds).
  // The same results as Search over Utf8ToGbk of what was written; the text subject is made
  // only when a position asks for it, and each cell is converted from its UTF-8 slice. What is
  // written is read up to its first zero byte, and when it is not valid UTF-8 the object
  // searches Utf8ToGbk of it the plain way.
  bool SearchUtf8(std::string_view pattern, const std::function<void(std::string&)>& writeSubject,
                  RegexOptions options = {});

  void NoOp() {}

  // The effective pattern of the last search ("" before any search).
  std::string GetPattern() const;

  // The last subject with the last search's matches replaced ($1..$99, $&, $`, $', $$).
  std::string ReplaceMatches(std::string_view replacement = "") const;

  int MatchCount() const;

  // Candidate matches of the last search that ran away and were skipped.
  int SkippedMatches() const;

  // Text of match `matchNumber`; "" outside the matches. `position`, when given, receives the
  // match's 0-based byte offset in the text subject, or -2 when there is no match.
  std::string MatchText(int matchNumber, int* position = nullptr) const;

  // Text of group `submatchNumber` (from 1) of match `matchNumber`; "" for a group that took
  // no part and for a number outside the groups. `position` as for MatchText, for the group
  // (the match's when the group took no part; -2 also when the group number is outside).
  std::string SubmatchText(int matchNumber, int submatchNumber, int* position = nullptr) const;

  // Appends what SubmatchText(matchNumber, submatchNumber) gives to `text`.
  void AppendSubmatchText(int matchNumber, int submatchNumber, std::string& text) const;

  // Number of capturing groups, when the last search found at least one match; else 0.
  int SubmatchCount() const;

  // An independent object holding the same pattern, subject and results.
  std::unique_ptr<RegexObject> Copy() const;

  // Releases the pattern, the results and the subject; the object is then as constructed.
  void Destroy();

 private:
  // The search itself, once the UTF-8 subject is in place.
  bool Run(std::string_view pattern, const RegexOptions& options);

  struct State;
  std::unique_ptr<State> state_;
};
