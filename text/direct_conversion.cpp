#include "text/direct_conversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "text/icu_converter.h"
#include "text/utf8.h"

namespace {

constexpr int kGb18030 = 54936;

// A lazily filled table: an entry is 0 until its character is first looked up, and kDeclined
// when ICU gives no character of its own for it (the whole text then takes the ICU path).
template <typename Entry, std::size_t kSize, Entry (*kProbe)(std::uint32_t)>
class LazyTable {
 public:
  static constexpr Entry kDeclined = 1;  // no character of 0x80 or more is 1, in either table

  [[gnu::always_inline]] Entry Get(std::uint32_t index) {
    Entry entry = entries_[index].load(std::memory_order_relaxed);
    if (entry == 0) [[unlikely]] {
      // Two threads may probe the same character at once; both store the same entry.
      entry = kProbe(index);
      entries_[index].store(entry, std::memory_order_relaxed);
    }
    return entry;
  }

 private:
  std::array<std::atomic<Entry>, kSize> entries_{};
};

// A GB18030 character as its bytes packed big-endian: two (0x8140 to 0xFEFE) or four
// (0x81308130 and above).
using Code = std::uint32_t;

std::string BytesOf(Code code) {
  std::string bytes;
  if (code > 0xFFFF) {
    bytes.push_back(static_cast<char>(code >> 24));
    bytes.push_back(static_cast<char>(code >> 16 & 0xFF));
  }
  bytes.push_back(static_cast<char>(code >> 8 & 0xFF));
  bytes.push_back(static_cast<char>(code & 0xFF));
  return bytes;
}

// Four-byte characters count from 81 30 81 30 on: each byte pair 0x81-0xFE by 0x30-0x39.
constexpr std::uint32_t kFourByteBmp = 39420;          // 81 30 81 30 to 84 31 A4 39
constexpr std::uint32_t kFirstSupplementary = 189000;  // 90 30 81 30 is U+10000
constexpr std::uint32_t kLastSupplementary = 1237575;  // E3 32 9A 35 is U+10FFFF

std::uint32_t FourByteIndex(const unsigned char* p) {
  return ((static_cast<std::uint32_t>(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) *
             10 +
         (p[3] - 0x30);
}

Code FourByteCode(std::uint32_t index) {
  const std::uint32_t b4 = 0x30 + index % 10;
  index /= 10;
  const std::uint32_t b3 = 0x81 + index % 126;
  index /= 126;
  const std::uint32_t b2 = 0x30 + index % 10;
  const std::uint32_t b1 = 0x81 + index / 10;
  return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

// What ICU writes for one BMP character of 0x80 or more.
Code ProbeUnicode(std::uint32_t codePoint) {
  constexpr Code kDeclined = 1;
  if ((codePoint & 0xF800) == 0xD800) return kDeclined;
  const std::string bytes =
      EncodeWith(ConverterFor(kGb18030), std::u16string(1, static_cast<char16_t>(codePoint)));
  const auto byte = [&](std::size_t k) { return Code{static_cast<unsigned char>(bytes[k])}; };
  if (bytes.size() == 2 && byte(0) >= 0x81 && byte(1) >= 0x40) return byte(0) << 8 | byte(1);
  if (bytes.size() == 4 && byte(0) >= 0x81 && byte(1) >= 0x30 && byte(1) <= 0x39) {
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  }
  return kDeclined;
}

LazyTable<Code, 0x10000, ProbeUnicode>& UnicodeCodes() {
  static LazyTable<Code, 0x10000, ProbeUnicode> table;
  return table;
}

// What ICU reads one GB18030 character of the BMP as: declined when ICU substitutes, and
// unless the character goes back to the same bytes, so that whatever this direction accepts
// converts back byte for byte.
std::uint16_t ProbeCharacter(Code code) {
  constexpr std::uint16_t kDeclined = 1;
  const std::u16string wide = DecodeWith(ConverterFor(kGb18030), BytesOf(code));
  if (wide.size() != 1 || wide[0] < 0x80 || (wide[0] & 0xF800) == 0xD800) return kDeclined;
  if (UnicodeCodes().Get(wide[0]) != code) return kDeclined;
  return wide[0];
}

// Double-byte characters by (lead << 8 | trail).
std::uint16_t ProbeDoubleByte(std::uint32_t index) { return ProbeCharacter(index); }

// Four-byte characters of the BMP by FourByteIndex.
std::uint16_t ProbeFourByte(std::uint32_t index) { return ProbeCharacter(FourByteCode(index)); }

LazyTable<std::uint16_t, 0x10000, ProbeDoubleByte>& DoubleByteCharacters() {
  static LazyTable<std::uint16_t, 0x10000, ProbeDoubleByte> table;
  return table;
}

LazyTable<std::uint16_t, kFourByteBmp, ProbeFourByte>& FourByteCharacters() {
  static LazyTable<std::uint16_t, kFourByteBmp, ProbeFourByte> table;
  return table;
}

// Copies the bytes below 0x80 from `p` on to `out` and moves both past them, sixteen (with
// SSE2) or eight at a time while they last. A whole block is written only where that many
// input bytes remain, so `out` needs room for no more than what is left of the input.
[[gnu::always_inline]] inline void CopyAscii(const unsigned char*& p, const unsigned char* end,
                                             char*& out) {
#if defined(__SSE2__) || defined(_M_X64)
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    const int ascii = high == 0 ? 16 : std::countr_zero(high);
    p += ascii;
    out += ascii;
    if (ascii < 16) return;
  }
#endif
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::memcpy(out, &word, 8);
    const std::uint64_t high = word & 0x8080808080808080ull;
    const int ascii = high == 0                                    ? 8
                      : std::endian::native == std::endian::little ? std::countr_zero(high) / 8
                                                                   : std::countl_zero(high) / 8;
    p += ascii;
    out += ascii;
    if (ascii < 8) return;
  }
  while (p < end && *p < 0x80) *out++ = static_cast<char>(*p++);
}

bool IsFourByte(const unsigned char* p) {
  return p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x30 && p[1] <= 0x39 && p[2] >= 0x81 &&
         p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39;
}

}  // namespace

bool DirectUtf8ToGbk(std::string_view utf8, std::string& text) {
  const std::size_t at = text.size();
  // Room for as many bytes as the input has: only a character of two or three UTF-8 bytes
  // that takes four in GB18030 grows, and room is made for it there, so CopyAscii always has
  // what it needs.
  text.resize(at + utf8.size());
  char* out = text.data() + at;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  constexpr Code kDeclined = 1;
  while (p < end) {
    if (*p < 0x80) {
      CopyAscii(p, end, out);
      continue;
    }
    const auto [length, codePoint] = DecodeUtf8(p, end);
    if (length == 0) break;
    const Code code = codePoint < 0x10000 ? UnicodeCodes().Get(codePoint)
                                          : FourByteCode(codePoint - 0x10000 + kFirstSupplementary);
    if (code == kDeclined) break;
    p += length;
    if (code <= 0xFFFF) {
      out[0] = static_cast<char>(code >> 8);
      out[1] = static_cast<char>(code & 0xFF);
      out += 2;
      continue;
    }
    const auto written = static_cast<std::size_t>(out - text.data());
    if (text.size() - written < static_cast<std::size_t>(end - p) + 4) {
      text.resize(std::max(2 * text.size(), written + static_cast<std::size_t>(end - p) + 4));
      out = text.data() + written;
    }
    out[0] = static_cast<char>(code >> 24);
    out[1] = static_cast<char>(code >> 16 & 0xFF);
    out[2] = static_cast<char>(code >> 8 & 0xFF);
    out[3] = static_cast<char>(code & 0xFF);
    out += 4;
  }
  if (p < end) {
    text.resize(at);
    return false;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

bool DirectGbkToUtf8(std::string_view text, std::string& utf8) {
  const std::size_t at = utf8.size();
  // No character takes more than half as much again in UTF-8 (two bytes give at most three,
  // four give at most four), so this room never runs short.
  utf8.resize(at + text.size() + text.size() / 2);
  char* out = utf8.data() + at;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  constexpr std::uint16_t kDeclined = 1;
  while (p < end) {
    if (*p < 0x80) {
      CopyAscii(p, end, out);
      continue;
    }
    std::uint32_t codePoint = kDeclined;
    if (end - p >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF && p[0] != 0x80 &&
        p[0] != 0xFF) {
      codePoint = DoubleByteCharacters().Get(std::uint32_t{p[0]} << 8 | p[1]);
      p += 2;
    } else if (end - p >= 4 && IsFourByte(p)) {
      const std::uint32_t index = FourByteIndex(p);
      if (index < kFourByteBmp) {
        codePoint = FourByteCharacters().Get(index);
      } else if (index >= kFirstSupplementary && index <= kLastSupplementary) {
        codePoint = index - kFirstSupplementary + 0x10000;
      }
      p += 4;
    }
    if (codePoint == kDeclined) {
      utf8.resize(at);
      return false;
    }
    out += EncodeUtf8(codePoint, out);
  }
  utf8.resize(static_cast<std::size_t>(out - utf8.data()));
  return true;
}
