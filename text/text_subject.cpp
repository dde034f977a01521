#include "text/text_subject.h"

#include <algorithm>

#include "text/code_page.h"
#include "text/icu_converter.h"
#include "text/utf8.h"

void TextSubject::Assign(std::string_view text) {
  text_.assign(text);
  pending_ = false;
  offsets_.clear();
}

void TextSubject::MakeFromUtf8() {
  text_.clear();
  pending_ = true;
  offsets_.clear();
}

void TextSubject::Clear() { *this = TextSubject(); }

const std::string& TextSubject::Text(std::string_view utf8) const {
  if (pending_) {
    text_ = Utf8ToGbk(utf8);
    pending_ = false;
  }
  return text_;
}

// The text is decoded once more with the source offset of every UTF-16 unit; the UTF-8 form is
// the same characters in step (a four-byte UTF-8 character is two units), whatever
// substitutes an invalid text decoded to.
int TextSubject::Offset(std::string_view utf8, std::size_t utf8Offset) const {
  const std::string& text = Text(utf8);
  if (offsets_.empty()) {
    std::vector<int> unitSource;
    const std::u16string wide =
        DecodeWithOffsets(ConverterFor(kCodePageGb18030), text, &unitSource);
    offsets_.assign(utf8.size() + 1, static_cast<int>(text.size()));
    std::size_t unit = 0;
    for (std::size_t byte = 0; byte < utf8.size() && unit < wide.size();) {
      const std::size_t length = Utf8Length(static_cast<unsigned char>(utf8[byte]));
      for (std::size_t k = 0; k < length && byte + k < utf8.size(); ++k) {
        offsets_[byte + k] = unitSource[unit];
      }
      byte += length;
      unit += length == 4 ? 2 : 1;
    }
  }
  return offsets_[std::min(utf8Offset, offsets_.size() - 1)];
}
