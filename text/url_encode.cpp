/*
 * Percent-encodes a text byte by byte. It can keep plain ASCII as it is, and it can encode the
 * UTF-8 conversion instead of the text's own bytes.
 */
#include "text/url_encode.h"

#include "text/code_page.h"
#include "text/hex_digits.h"

namespace {

bool IsPlain(unsigned char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

}  // namespace

std::string UrlEncode(std::string_view text, bool keepPlain, bool toUtf8) {
  const std::string utf8 = toUtf8 ? GbkToUtf8(text) : std::string();
  // The text's own bytes are taken only up to the first zero byte.
  const std::string_view bytes = toUtf8 ? std::string_view(utf8) : text.substr(0, text.find('\0'));
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (keepPlain && IsPlain(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      AppendHexByte(encoded, byte);
    }
  }
  return encoded;
}
