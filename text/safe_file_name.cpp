#include "text/safe_file_name.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Longest name kept, in bytes of its UTF-8 form (a character beyond ASCII counted as three, or
// four beyond the BMP), so that the name plus ".txt" fits the 255-byte limit of common file
// systems.
constexpr size_t kMaxUtf8Bytes = 240;

bool IsForbidden(unsigned char c) {
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

// The length of the GB18030 character at `i` when its bytes are one: 2 for a double-byte
// character, 4 for a four-byte one that stands for a Unicode character; 0 for a stray, cut-off
// or invalid lead byte, 0x80 and 0xFF. Only a whole character may be taken along unchecked:
// after a lead byte a "/" or "\" is no trail byte, and the converter to the native path would
// read it as the separator it is.
size_t CharacterBytes(std::string_view name, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(name[i + k]); };
  if (byte(0) < 0x81 || byte(0) > 0xFE || i + 1 >= name.size()) return 0;
  if (byte(1) >= 0x40 && byte(1) <= 0xFE && byte(1) != 0x7F) return 2;
  if (i + 3 >= name.size() || byte(1) < 0x30 || byte(1) > 0x39 || byte(2) < 0x81 ||
      byte(2) > 0xFE || byte(3) < 0x30 || byte(3) > 0x39) {
    return 0;
  }
  // Four-byte characters count from 81 30 81 30: those of the BMP up to 84 31 A4 39, the
  // others from 90 30 81 30 (U+10000) to E3 32 9A 35 (U+10FFFF).
  const unsigned index =
      (((byte(0) - 0x81u) * 10 + (byte(1) - 0x30u)) * 126 + (byte(2) - 0x81u)) * 10 +
      (byte(3) - 0x30u);
  return index < 39420 || (index >= 189000 && index <= 1237575) ? 4 : 0;
}

// Bytes a character takes in UTF-8, at most: three for any of the BMP, four beyond it.
size_t Utf8Cost(std::string_view character) {
  if (character.size() == 1) return 1;
  return character.size() == 4 && static_cast<unsigned char>(character[0]) >= 0x90 ? 4 : 3;
}

// One character of the safe name: a GB18030 character whole, a byte that is no character
// (a stray lead byte, 0x80, 0xFF) or a forbidden byte as "_".
std::string SafeCharacter(std::string_view name, size_t i) {
  if (const size_t length = CharacterBytes(name, i); length > 0) {
    return std::string(name.substr(i, length));
  }
  const auto byte = static_cast<unsigned char>(name[i]);
  return std::string(1, IsForbidden(byte) || byte >= 0x80 ? '_' : name[i]);
}

// Dots and spaces (ASCII or full-width) do not survive at either end of a file name.
bool IsTrimmed(std::string_view character) {
  return character == "." || character == " " || character == "\xA1\xA1";  // "　"
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::vector<std::string> characters;
  size_t utf8Bytes = 0;
  for (size_t i = 0; i < name.size();) {
    std::string character = SafeCharacter(name, i);
    const size_t cost = Utf8Cost(character);
    if (utf8Bytes + cost > kMaxUtf8Bytes) break;
    utf8Bytes += cost;
    i += std::max<size_t>(CharacterBytes(name, i), 1);
    characters.push_back(std::move(character));
  }
  size_t begin = 0;
  size_t end = characters.size();
  while (begin < end && IsTrimmed(characters[begin])) ++begin;
  while (end > begin && IsTrimmed(characters[end - 1])) --end;
  std::string safe;
  for (size_t k = begin; k < end; ++k) safe += characters[k];
  return safe;
}
