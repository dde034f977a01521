#pragma once
// UTF-8 read strictly, as the conversions and the engine's subject need it: no overlong form,
// no surrogate, nothing past U+10FFFF, nothing cut short. Internal to text/.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Utf8Character {
  std::size_t length;  // 0: no valid character starts here
  std::uint32_t codePoint;
};

// The character that starts at `p`, a byte of 0x80 or more before `end`. Returned by value so
// the code point stays in a register. The three-byte sequences of Chinese are tested first.
[[gnu::always_inline]] inline Utf8Character DecodeUtf8(const unsigned char* p,
                                                       const unsigned char* end) {
  const unsigned char lead = p[0];
  if ((lead & 0xF0) == 0xE0) {
    if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return {0, 0};
    const std::uint32_t codePoint = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (codePoint < 0x800 || (codePoint & 0xF800) == 0xD800) return {0, 0};
    return {3, codePoint};
  }
  if (lead >= 0xC2 && lead < 0xE0) {
    if (end - p < 2 || (p[1] & 0xC0) != 0x80) return {0, 0};
    return {2, (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (end - p < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) {
      return {0, 0};
    }
    const std::uint32_t codePoint =
        (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    if (codePoint < 0x10000 || codePoint > 0x10FFFF) return {0, 0};
    return {4, codePoint};
  }
  return {0, 0};
}

// Writes the UTF-8 form of a code point of 0x80 or more at `out`; returns its length.
inline std::size_t EncodeUtf8(std::uint32_t codePoint, char* out) {
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | codePoint >> 6);
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | codePoint >> 12);
    out[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | codePoint >> 18);
  out[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

// Length of the character of valid UTF-8 whose first byte is `lead`.
inline std::size_t Utf8Length(unsigned char lead) {
  // By the top four bits: 0x0-0xB one byte (a stray continuation byte counts alone), 0xC-0xD
  // two, 0xE three, 0xF four.
  static constexpr unsigned char kLength[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};
  return kLength[lead >> 4];
}

// True when `bytes` is valid UTF-8 from end to end (a zero byte is a character like any other).
bool IsValidUtf8(std::string_view bytes);
