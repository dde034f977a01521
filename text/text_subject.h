#pragma once
// The subject of a search as a text, beside the UTF-8 form the engine matches: the text is
// given (a search over a text) or made from the UTF-8 form the first time it is asked for (a
// search over UTF-8), and offsets in the UTF-8 form are mapped to offsets in the text, also
// only once a position is asked for. Each call is handed the engine's UTF-8 form, which the
// owner keeps. Internal to text/.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TextSubject {
 public:
  // The subject is `text`; the engine's UTF-8 form is its GbkToUtf8.
  void Assign(std::string_view text);

  // The subject is Utf8ToGbk of the engine's UTF-8 form (valid UTF-8), made when first asked.
  void MakeFromUtf8();

  void Clear();

  const std::string& Text(std::string_view utf8) const;

  // Offset in the text of the character that starts at byte `utf8Offset` of `utf8` (the
  // text's length from the end of `utf8` on).
  int Offset(std::string_view utf8, std::size_t utf8Offset) const;

 private:
  mutable std::string text_;
  mutable bool pending_ = false;      // text_ is still to be made from the UTF-8 form
  mutable std::vector<int> offsets_;  // per UTF-8 byte and one past them, once asked for
};
