#include "text/utf8.h"

#include <bit>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// How many bytes below 0x80 the stretch from `p` starts with.
inline std::size_t AsciiRunLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char* const begin = p;
#if defined(__SSE2__) || defined(_M_X64)
  for (; end - p >= 16; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const int high = _mm_movemask_epi8(block); high != 0) {
      return static_cast<std::size_t>(p - begin) + std::countr_zero(static_cast<unsigned>(high));
    }
  }
#endif
  while (p < end && *p < 0x80) ++p;
  return static_cast<std::size_t>(p - begin);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    p += AsciiRunLength(p, end);
    // Chinese comes in runs of three-byte characters, and those with a lead byte of E1 to EC
    // or EE to EF can be neither overlong nor a surrogate: only their form is checked.
    while (end - p >= 3 && static_cast<unsigned char>(p[0] - 0xE1) < 0x0F && p[0] != 0xED &&
           (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      p += 3;
    }
    if (p == end || *p < 0x80) continue;
    const std::size_t length = DecodeUtf8(p, end).length;
    if (length == 0) return false;
    p += length;
  }
  return true;
}
