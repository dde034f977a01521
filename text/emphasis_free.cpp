#include "text/emphasis_free.h"

#include <cstring>
#include <vector>

#include "text/code_page.h"
#include "text/direct_conversion.h"
#include "text/text_find.h"

namespace {

constexpr std::string_view kTagEnd = "em>";  // what both tags end with

// Could the text before a removed "<em>" (the page so far without its earlier "<em>" tags) and
// the text after it join into a new "</em>"? Only when that text ends with a proper beginning
// of "</em>"; an "<em>" just before lets the beginning reach further back, so that counts too.
bool MayJoinIntoCloseTag(std::string_view body, size_t openTagAt) {
  if (openTagAt == 0) return false;
  const char before = body[openTagAt - 1];
  return before == '<' || before == '/' || before == 'e' || before == 'm' ||
         (openTagAt >= kEmphasisOpen.size() &&
          body.substr(openTagAt - kEmphasisOpen.size(), kEmphasisOpen.size()) == kEmphasisOpen);
}

}  // namespace

std::string TextWithoutEmphasis(std::string_view bodyUtf8) {
  std::string text = TextReplaceAll(Utf8ToGbk(bodyUtf8), kEmphasisOpen, "");
  return TextReplaceAll(std::move(text), kEmphasisClose, "");
}

// Removing every "<em>" and then every "</em>" comes to removing both where they stand as long
// as no removal joins a new "</em>". In valid UTF-8 an ASCII byte is always a character of its
// own, and in plain double-byte text the removals, which step over double-byte characters
// whole, find ASCII exactly where a byte search does: so the tags are found byte by byte.
bool Utf8WithoutEmphasis(std::string_view bodyUtf8, std::string& utf8) {
  // Nothing grows: a character is copied or written shorter, as "?".
  if (utf8.size() < bodyUtf8.size()) utf8.resize(bodyUtf8.size());
  char* out = utf8.data();
  size_t copied = 0;  // of the body: written or left out
  for (;;) {
    // Written up to the next "em>"; a tag's "<" or "</" before it is taken back out.
    const size_t found = RoundTripUtf8UpTo(bodyUtf8.substr(copied), kTagEnd, out);
    if (found == std::string_view::npos) return false;
    const size_t at = copied + found;
    if (at == bodyUtf8.size()) break;
    size_t tagStart = 0;  // bytes of the tag before "em>"
    if (at >= 2 && bodyUtf8.substr(at - 2, 2) == "</") {
      tagStart = 2;
    } else if (at >= 1 && bodyUtf8[at - 1] == '<') {
      tagStart = 1;
      if (MayJoinIntoCloseTag(bodyUtf8, at - 1)) return false;
    }
    if (at - tagStart < copied) return false;
    if (tagStart == 0) {  // not a tag: "em>" stays
      std::memcpy(out, kTagEnd.data(), kTagEnd.size());
      out += kTagEnd.size();
    }
    out -= tagStart;
    copied = at + kTagEnd.size();
  }
  utf8.resize(static_cast<size_t>(out - utf8.data()));
  return true;
}
