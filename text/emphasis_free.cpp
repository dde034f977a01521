#include "text/emphasis_free.h"

#include <cstring>

#include "text/code_page.h"
#include "text/text_find.h"
#include "text/utf8.h"

namespace {

// Writes `from` without every `tag` at `to`, scanning left to right and going on after each
// removed tag; returns the bytes written. `to` may be where `from` lies: what is written never
// overtakes what is still to be read.
size_t CopyWithout(std::string_view from, std::string_view tag, char* to) {
  size_t written = 0;
  size_t copied = 0;
  const auto keep = [&](size_t end) {
    std::memmove(to + written, from.data() + copied, end - copied);
    written += end - copied;
  };
  for (size_t at = FindBytes(from, tag); at != std::string_view::npos;
       at = FindBytes(from, tag, copied)) {
    keep(at);
    copied = at + tag.size();
  }
  keep(from.size());
  return written;
}

}  // namespace

std::string TextWithoutEmphasis(std::string_view bodyUtf8) {
  std::string text = TextReplaceAll(Utf8ToGbk(bodyUtf8), kEmphasisOpen, "");
  return TextReplaceAll(std::move(text), kEmphasisClose, "");
}

bool Utf8WithoutEmphasis(std::string_view bodyUtf8, std::string& utf8) {
  const std::string_view body = bodyUtf8.substr(0, bodyUtf8.find('\0'));
  if (!IsValidUtf8(body)) return false;
  utf8.resize(body.size());  // nothing grows
  size_t size = CopyWithout(body, kEmphasisOpen, utf8.data());
  size = CopyWithout(std::string_view(utf8.data(), size), kEmphasisClose, utf8.data());
  utf8.resize(size);
  return true;
}
