#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/regex_object.h"

#include <algorithm>
#include <array>
#include <list>
#include <pcre2.h>
#include <utility>

#include "text/code_page.h"
#include "text/direct_conversion.h"
#include "text/text_find.h"
#include "text/text_subject.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view kQuoteToken = "#\xD2\xFD\xBA\xC5";  // "#引号"

// Runaway patterns (nested lazy groups over a page whose markup changed) must fail fast
// instead of freezing the window: the limit ends one match attempt in tens of milliseconds,
// far above what any real result row needs.
constexpr uint32_t kMatchLimit = 2'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackMax = 4 * 1024 * 1024;
// A runaway candidate is skipped while the runaways stay few beside the matches found so far:
// one, and one more for every kMatchesPerSkip matches. A page on which they outrun the matches
// has changed its markup, and the search fails as a whole rather than pay for every row (each
// runaway costs about two limits' worth: the unanchored attempt, then the anchored one that
// finds it), so a page without a match gives up at its second runaway.
constexpr int kMatchesPerSkip = 4;

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct JitStackFree {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

using CodePtr = std::shared_ptr<const pcre2_code>;

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string EffectivePattern(std::string_view pattern, const RegexOptions& options) {
  pattern = UpToZero(pattern);
  return options.quoteToken ? TextReplaceAll(pattern, kQuoteToken, "\"") : std::string(pattern);
}

// The script engines' RegExp dialect on PCRE2: \xhh and \uhhhh escapes, "[]" and "[^]",
// unset back-references match empty, $ only at the very end without Multiline, and CR as
// well as LF end a line (so the dot crosses neither).
uint32_t CompileFlags(const RegexOptions& options) {
  uint32_t flags = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                   PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
  if (!options.caseSensitive) flags |= PCRE2_CASELESS;
  if (options.multiLine) flags |= PCRE2_MULTILINE;
  return flags;
}

struct Compiled {
  CodePtr code;  // null when the pattern was rejected
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;  // in bytes of `patternUtf8`
  std::string patternUtf8;
};

// `pattern` is a text; the engine takes its UTF-8 form (valid, as every conversion gives).
Compiled CompileUncached(std::string_view pattern, uint32_t flags) {
  Compiled compiled;
  compiled.patternUtf8 = GbkToUtf8(pattern);
  std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
      pcre2_compile_context_create(nullptr));
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  pcre2_code* raw = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled.patternUtf8.data()),
                                  compiled.patternUtf8.size(), flags, &compiled.errorCode,
                                  &compiled.errorOffset, context.get());
  if (!raw) return compiled;
  pcre2_jit_compile(raw, PCRE2_JIT_COMPLETE);  // without JIT the interpreter still works
  compiled.code = CodePtr(raw, CodeFree());
  return compiled;
}

CodePtr Compile(const std::string& pattern, uint32_t flags) {
  // Pages are cut with the same few patterns again and again: keep the last ones compiled.
  struct Entry {
    std::string pattern;
    uint32_t flags;
    CodePtr code;
  };
  thread_local std::list<Entry> recent;
  for (auto it = recent.begin(); it != recent.end(); ++it) {
    if (it->flags == flags && it->pattern == pattern) {
      recent.splice(recent.begin(), recent, it);
      return it->code;
    }
  }
  CodePtr code = CompileUncached(pattern, flags).code;
  if (!code) return nullptr;
  recent.push_front({pattern, flags, code});
  if (recent.size() > 8) recent.pop_back();
  return code;
}

pcre2_match_context* MatchContext() {
  thread_local std::unique_ptr<pcre2_jit_stack, JitStackFree> stack(
      pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr));
  thread_local std::unique_ptr<pcre2_match_context, MatchContextFree> context = [] {
    std::unique_ptr<pcre2_match_context, MatchContextFree> created(
        pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(created.get(), kMatchLimit);
    pcre2_set_heap_limit(created.get(), kHeapLimitKiB);
    pcre2_jit_stack_assign(created.get(), nullptr, stack.get());
    return created;
  }();
  return context.get();
}

// Match data for `pairs` offset pairs, kept per thread: a fresh one per search cost an
// allocation. The interpreter keeps its heap frames (up to the heap limit) in the match data:
// after a search that used it, `release` frees them rather than keep them for the thread's
// lifetime.
pcre2_match_data* MatchData(uint32_t pairs, bool release = false) {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data;
  if (release) {
    data.reset();
    return nullptr;
  }
  if (!data || pcre2_get_ovector_count(data.get()) < pairs) {
    data.reset(pcre2_match_data_create(std::max<uint32_t>(pairs, 16), nullptr));
  }
  return data.get();
}

bool RanAway(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
         rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

bool HasJit(const pcre2_code* code) {
  size_t jitSize = 0;
  return code && pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize > 0;
}

// One search's calls into the engine over a valid UTF-8 subject.
class Matcher {
 public:
  // `code` is `pattern` compiled with `flags`.
  Matcher(CodePtr code, const std::string& pattern, uint32_t flags, std::string_view subject,
          pcre2_match_data* data)
      : code_(std::move(code)),
        pattern_(pattern),
        flags_(flags),
        text_(reinterpret_cast<PCRE2_SPTR>(subject.data())),
        length_(subject.size()),
        data_(data),
        jit_(HasJit(code_.get())) {
    FindFirstBytes();
  }
  ~Matcher() {
    if (interpreted_) MatchData(0, true);
  }
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  PCRE2_SIZE Length() const { return length_; }

  // Where the character after the one at `at` starts.
  PCRE2_SIZE Next(PCRE2_SIZE at) const {
    return at < length_ ? at + Utf8Length(text_[at]) : at + 1;
  }

  // One attempt from `from`, with `options` (0, or anchored ones after an empty match).
  int Attempt(PCRE2_SIZE from, uint32_t options) { return Run(code_.get(), jit_, from, options); }

  // After an attempt from `from` ran away: the first start from there on whose anchored
  // attempt matches (a result above 0, the match in the data) or runs away (a limit error),
  // with that start in `start`; PCRE2_ERROR_NOMATCH when there is none. pcre2_jit_match takes
  // no anchoring option, so the anchored attempts run a twin compiled anchored: the
  // interpreter would take ten times as long to reach the limit again.
  int FindRunaway(PCRE2_SIZE from, PCRE2_SIZE* start) {
    if (!anchored_) anchored_ = Compile(pattern_, flags_ | PCRE2_ANCHORED);
    if (!anchored_) return PCRE2_ERROR_NOMEMORY;
    const bool jit = HasJit(anchored_.get());
    for (PCRE2_SIZE at = from; at <= length_; at = Next(at)) {
      if (at < length_ && !firstBytes_[text_[at]]) continue;
      const int rc = Run(anchored_.get(), jit, at, 0);
      if (rc != PCRE2_ERROR_NOMATCH) {
        *start = at;
        return rc;
      }
    }
    return PCRE2_ERROR_NOMATCH;
  }

 private:
  // pcre2_jit_match skips pcre2_match's checks of the options but takes none of them; with
  // options the interpreter runs.
  int Run(const pcre2_code* code, bool jit, PCRE2_SIZE from, uint32_t options) {
    if (jit && options == 0) {
      return pcre2_jit_match(code, text_, length_, from, 0, data_, MatchContext());
    }
    interpreted_ = true;
    return pcre2_match(code, text_, length_, from, PCRE2_NO_UTF_CHECK | options, data_,
                       MatchContext());
  }

  // The bytes a match can begin with, from what the pattern knows of its first code unit;
  // every byte where it knows nothing or where letter case could widen it.
  void FindFirstBytes() {
    firstBytes_.fill(true);
    uint32_t type = 0;
    pcre2_pattern_info(code_.get(), PCRE2_INFO_FIRSTCODETYPE, &type);
    if (type == 1) {
      uint32_t unit = 0;
      pcre2_pattern_info(code_.get(), PCRE2_INFO_FIRSTCODEUNIT, &unit);
      const bool letter = (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z';
      if ((flags_ & PCRE2_CASELESS) && (letter || unit >= 0x80)) return;
      firstBytes_.fill(false);
      firstBytes_[unit & 0xFF] = true;
    } else if (type == 0) {
      const uint8_t* bitmap = nullptr;
      pcre2_pattern_info(code_.get(), PCRE2_INFO_FIRSTBITMAP, &bitmap);
      if (!bitmap) return;
      for (size_t byte = 0; byte < firstBytes_.size(); ++byte) {
        firstBytes_[byte] = (bitmap[byte / 8] >> (byte % 8) & 1) != 0;
      }
    }
  }

  CodePtr code_;
  CodePtr anchored_;  // compiled at the first runaway
  const std::string& pattern_;
  uint32_t flags_;
  PCRE2_SPTR text_;
  PCRE2_SIZE length_;
  pcre2_match_data* data_;
  bool jit_;
  bool interpreted_ = false;
  std::array<bool, 256> firstBytes_{};
};

// Writes the start and end of the match and of each of its groups (`pairs` in all) at `out`;
// the engine set the first `setPairs`, the rest took no part.
void StoreMatch(const PCRE2_SIZE* vector, size_t setPairs, size_t pairs, PCRE2_SIZE* out) {
  size_t g = 0;
  for (; g < setPairs && g < pairs; ++g) {
    const bool set = vector[2 * g] != PCRE2_UNSET;
    out[2 * g] = vector[2 * g];
    out[2 * g + 1] = set ? vector[2 * g + 1] : PCRE2_UNSET;
  }
  for (; g < pairs; ++g) out[2 * g] = out[2 * g + 1] = PCRE2_UNSET;
}

// Appends the replacement for one match to `out`: `with` (UTF-8) with the script engines'
// escapes ($$, $&, $`, $', $n and $nn) written out from `subject`. `match` holds the start and
// end of the match and of each of its `groups` groups.
void AppendReplacement(std::string& out, std::string_view with, std::string_view subject,
                       const PCRE2_SIZE* match, int groups) {
  const auto piece = [&](int group) {
    const PCRE2_SIZE start = match[2 * group];
    return start == PCRE2_UNSET ? std::string_view()
                                : subject.substr(start, match[2 * group + 1] - start);
  };
  const auto digit = [&](size_t i) {
    return i < with.size() && with[i] >= '0' && with[i] <= '9' ? with[i] - '0' : -1;
  };
  for (size_t i = 0; i < with.size(); ++i) {
    const char next = i + 1 < with.size() ? with[i + 1] : '\0';
    if (with[i] != '$' || next == '\0') {
      out.push_back(with[i]);
    } else if (next == '$') {
      out.push_back('$');
      ++i;
    } else if (next == '&') {
      out.append(piece(0));
      ++i;
    } else if (next == '`') {
      out.append(subject.substr(0, match[0]));
      ++i;
    } else if (next == '\'') {
      out.append(subject.substr(match[1]));
      ++i;
    } else if (const int one = digit(i + 1); one >= 0) {
      const int two = digit(i + 2) >= 0 ? one * 10 + digit(i + 2) : -1;
      const bool takesTwo = two > 0 && two <= groups;
      const int group = takesTwo ? two : one;
      if (group < 1 || group > groups) {
        out.push_back('$');  // no such group: the text stays as written
        continue;
      }
      out.append(piece(group));
      i += takesTwo ? 2 : 1;
    } else {
      out.push_back('$');
    }
  }
}

}  // namespace

struct RegexObject::State {
  bool searched = false;    // a search has run: the pattern is held
  std::string pattern;      // the effective pattern, a text
  std::string subjectUtf8;  // what the engine matched: always valid UTF-8
  TextSubject subject;
  CodePtr code;
  bool hasMatches = false;          // the last search ran to its end
  int matchCount = 0;               // kept, as every cell asks for it
  int groups = 0;                   // capturing groups of the pattern
  int skipped = 0;                  // runaway candidates the last search skipped
  std::vector<PCRE2_SIZE> offsets;  // per match: start and end of the match and of each group

  size_t Stride() const { return 2 * static_cast<size_t>(groups + 1); }
  int Count() const { return hasMatches ? matchCount : 0; }

  // Offsets of group `group` (0: the whole match) of match `matchNumber`, or false.
  bool Span(int matchNumber, int group, PCRE2_SIZE* start, PCRE2_SIZE* end) const {
    if (matchNumber < 1 || matchNumber > Count() || group < 0 || group > groups) return false;
    const size_t at = static_cast<size_t>(matchNumber - 1) * Stride() + 2 * group;
    *start = offsets[at];
    *end = offsets[at + 1];
    return *start != PCRE2_UNSET;
  }

  // Each piece is converted from the engine's slice: the same bytes as the matching run of the
  // text subject wherever that text is valid, and what the conversion makes of it elsewhere.
  void AppendPiece(PCRE2_SIZE start, PCRE2_SIZE end, std::string& text) const {
    const std::string_view piece = std::string_view(subjectUtf8).substr(start, end - start);
    if (!DirectUtf8ToGbk(piece, text)) text += Utf8ToGbk(piece);
  }

  // Text of group `group` (0: the whole match) of match `matchNumber`; see SubmatchText.
  std::string Group(int matchNumber, int group, int* position) const {
    PCRE2_SIZE start = 0;
    PCRE2_SIZE end = 0;
    PCRE2_SIZE matchStart = 0;
    PCRE2_SIZE matchEnd = 0;
    const bool inMatch = Span(matchNumber, 0, &matchStart, &matchEnd);
    const bool known = inMatch && group >= 0 && group <= groups;
    const bool set = known && Span(matchNumber, group, &start, &end);
    if (position) *position = known ? subject.Offset(subjectUtf8, set ? start : matchStart) : -2;
    std::string text;
    if (set) AppendPiece(start, end, text);
    return text;
  }

  // Every match (only the first unless `global`) into `offsets`; false when the search cannot
  // go on (an error at match time, or too many runaway candidates).
  bool FindMatches(uint32_t compileFlags, bool global) {
    pcre2_match_data* data = MatchData(static_cast<uint32_t>(groups) + 1);
    if (!data) return false;
    Matcher matcher(code, pattern, compileFlags, subjectUtf8, data);
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    PCRE2_SIZE from = 0;
    uint32_t flags = 0;  // anchored and not empty again, right after an empty match
    while (from <= matcher.Length()) {
      int rc = matcher.Attempt(from, flags);
      PCRE2_SIZE runaway = from;
      if (RanAway(rc) && flags == 0) rc = matcher.FindRunaway(from, &runaway);
      if (RanAway(rc)) {
        const auto found = static_cast<int>(offsets.size() / Stride());
        if (++skipped > 1 + found / kMatchesPerSkip) return false;
        from = matcher.Next(runaway);
        flags = 0;
        continue;
      }
      if (rc == PCRE2_ERROR_NOMATCH) {
        if (flags == 0 || from >= matcher.Length()) break;
        // An empty match was just found here: step over one character and go on.
        from = matcher.Next(from);
        flags = 0;
        continue;
      }
      if (rc <= 0) return false;  // rejected at match time
      // One growth check per match; the capacity kept from the last search usually suffices.
      const size_t at = offsets.size();
      offsets.resize(at + Stride());
      StoreMatch(vector, static_cast<size_t>(rc), Stride() / 2, offsets.data() + at);
      if (!global) break;
      from = vector[1];
      flags = vector[0] == vector[1] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
    return true;
  }
};

RegexObject::RegexObject() : state_(std::make_unique<State>()) {}
RegexObject::~RegexObject() = default;

bool RegexObject::CheckPattern(std::string_view pattern, const RegexOptions& options,
                               std::string* reason) {
  const Compiled compiled =
      CompileUncached(EffectivePattern(pattern, options), CompileFlags(options));
  if (compiled.code) return true;
  if (reason) {
    std::array<PCRE2_UCHAR, 256> message{};
    if (pcre2_get_error_message(compiled.errorCode, message.data(), message.size()) < 0) {
      message[0] = 0;
    }
    // The engine's offset counts bytes of the UTF-8 form; the user counts characters.
    size_t characters = 0;
    const std::string_view before =
        std::string_view(compiled.patternUtf8).substr(0, compiled.errorOffset);
    for (size_t i = 0; i < before.size(); i += Utf8Length(static_cast<unsigned char>(before[i]))) {
      ++characters;
    }
    *reason = std::string(reinterpret_cast<const char*>(message.data())) + " (at character " +
              std::to_string(characters) + " of the pattern, counted from 0)";
  }
  return false;
}

bool RegexObject::Search(std::string_view pattern, std::string_view subject, RegexOptions options) {
  State& s = *state_;
  // Texts end at their first zero byte; cutting here keeps the subject, the engine's copy and
  // the positions computed from them in step.
  subject = UpToZero(subject);
  s.subject.Assign(subject);
  s.subjectUtf8.clear();  // its storage is reused
  if (!DirectGbkToUtf8(subject, s.subjectUtf8)) s.subjectUtf8 = GbkToUtf8(subject);
  return Run(pattern, options);
}

bool RegexObject::SearchUtf8(std::string_view pattern,
                             const std::function<void(std::string&)>& writeSubject,
                             RegexOptions options) {
  State& s = *state_;
  writeSubject(s.subjectUtf8);
  s.subjectUtf8.resize(UpToZero(s.subjectUtf8).size());
  if (IsValidUtf8(s.subjectUtf8)) {
    s.subject.MakeFromUtf8();
  } else {
    // The engine only ever sees valid UTF-8: this subject goes the plain way.
    const std::string text = Utf8ToGbk(s.subjectUtf8);
    s.subject.Assign(text);
    s.subjectUtf8 = GbkToUtf8(text);
  }
  return Run(pattern, options);
}

bool RegexObject::Run(std::string_view pattern, const RegexOptions& options) {
  State& s = *state_;
  s.searched = true;
  s.pattern = EffectivePattern(pattern, options);
  const uint32_t flags = CompileFlags(options);
  s.code = Compile(s.pattern, flags);
  s.hasMatches = false;
  s.groups = 0;
  s.skipped = 0;
  s.offsets.clear();
  if (!s.code) return false;
  uint32_t captures = 0;
  pcre2_pattern_info(s.code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
  s.groups = static_cast<int>(captures);
  if (!s.FindMatches(flags, options.global)) {
    s.offsets.clear();
    return false;
  }
  s.matchCount = static_cast<int>(s.offsets.size() / s.Stride());
  s.hasMatches = true;
  return true;
}

std::string RegexObject::GetPattern() const { return state_->searched ? state_->pattern : ""; }

int RegexObject::MatchCount() const { return state_->Count(); }

int RegexObject::SkippedMatches() const { return state_->skipped; }

std::string RegexObject::MatchText(int matchNumber, int* position) const {
  return state_->Group(matchNumber, 0, position);
}

void RegexObject::AppendSubmatchText(int matchNumber, int submatchNumber, std::string& text) const {
  PCRE2_SIZE start = 0;
  PCRE2_SIZE end = 0;
  if (submatchNumber >= 1 && state_->Span(matchNumber, submatchNumber, &start, &end)) {
    state_->AppendPiece(start, end, text);
  }
}

std::string RegexObject::SubmatchText(int matchNumber, int submatchNumber, int* position) const {
  // Submatches count from 1: number 0 is outside the collection, not the whole match.
  return state_->Group(matchNumber, submatchNumber < 1 ? -1 : submatchNumber, position);
}

int RegexObject::SubmatchCount() const { return state_->Count() > 0 ? state_->groups : 0; }

std::string RegexObject::ReplaceMatches(std::string_view replacement) const {
  const State& s = *state_;
  if (!s.hasMatches) return "";
  const std::string with = GbkToUtf8(replacement);
  const std::string_view subject = s.subjectUtf8;
  std::string result;
  PCRE2_SIZE copied = 0;
  for (int m = 1; m <= s.Count(); ++m) {
    const PCRE2_SIZE* match = s.offsets.data() + static_cast<size_t>(m - 1) * s.Stride();
    result.append(subject.substr(copied, match[0] - copied));
    AppendReplacement(result, with, subject, match, s.groups);
    copied = match[1];
  }
  result.append(subject.substr(copied));
  return Utf8ToGbk(result);
}

std::unique_ptr<RegexObject> RegexObject::Copy() const {
  auto copy = std::make_unique<RegexObject>();
  *copy->state_ = *state_;
  return copy;
}

void RegexObject::Destroy() { *state_ = State(); }
