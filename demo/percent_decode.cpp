/*
 * Decodes %XX escapes into bytes, and '+' into a space when plusIsSpace is set.
 */
#include "demo/percent_decode.h"

#include "text/hex_digits.h"

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // high is -1 unless two characters follow the '%', and low is read only then, so a trailing
      // "%4" gives nothing.
      const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      decoded.push_back(plusIsSpace && text[i] == '+' ? ' ' : text[i]);
    }
  }
  return decoded;
}
