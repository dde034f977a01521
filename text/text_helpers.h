#pragma once
// The small text operations every module shares. Texts are GB18030 bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Only A-Z change; the bytes of a double- or four-byte character stay as they are.
std::string TextLower(std::string_view text);

// ASCII spaces and full-width spaces (A1 A1) removed at both ends; tabs, CR and LF stay.
std::string TextTrim(std::string_view text);

// Every ASCII space and full-width space removed, wherever it stands.
std::string TextRemoveSpaces(std::string_view text);

// Every piece between separators, empty ones included, but none after a final separator;
// an empty text gives no piece. An empty separator gives the whole text as one piece.
std::vector<std::string> TextSplit(std::string_view text, std::string_view separator);

// Leading white space, an optional sign, then decimal digits (full-width digits count);
// stops at the first other character; 0 when no digit comes first. A value beyond the range
// saturates.
long long TextToInt(std::string_view text);

// True for a byte of 0x80 or more. Texts are stepped over a character at a time: such a byte
// is taken together with the byte after it (a double-byte character), and a four-byte GB18030
// character, whose bytes alternate 0x81-0xFE and 0x30-0x39, is two such pairs taken at once
// (CharacterLength). So in a text this byte starts a character of two or four bytes, or is
// the third byte of a four-byte one.
inline bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Bytes of the character that starts at byte `i` (< text.size()): 4 for a four-byte GB18030
// character (81-FE, 30-39, 81-FE, 30-39), 2 for any other byte of 0x80 or more that has a
// byte after it, else 1. Every text operation steps this way, so none of them matches or cuts
// inside a character.
inline size_t CharacterLength(std::string_view text, size_t i) {
  if (!IsLeadByte(text[i]) || i + 1 >= text.size()) return 1;
  const auto digit = [&](size_t k) { return text[k] >= '0' && text[k] <= '9'; };
  const auto lead = [&](size_t k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    return byte >= 0x81 && byte <= 0xFE;
  };
  return i + 3 < text.size() && lead(i) && digit(i + 1) && lead(i + 2) && digit(i + 3) ? 4 : 2;
}
