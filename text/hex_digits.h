#pragma once
// Hexadecimal digits as the whole program writes and reads them: written in upper case, read
// in either case.

#include <string>

// The upper-case digit of the low four bits of `value`.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }

// Appends the two upper-case digits of `byte` ("0A" for a line feed).
inline void AppendHexByte(std::string& out, unsigned char byte) {
  out.push_back(HexDigit(byte >> 4));
  out.push_back(HexDigit(byte));
}

// The value of one hex digit, either case; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
