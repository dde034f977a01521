#pragma once
// The long book for benchmarks: code page 936 prose made line by line from the line's number,
// so any byte range can be produced on its own, in any order, always with the same bytes.
// Its chapters begin at a steady interval, each with a heading line "第N章" and a short title.

#include <cstddef>
#include <cstdint>
#include <string>

// The book is made of slots of this many bytes, each ending in CR LF: a line of two
// full-width spaces, 37 characters and CR LF, or, at a chapter's start, a heading line
// followed by a shorter line of prose. Only the last slot is shorter when the size asks for
// it, and it is always prose.
inline constexpr std::uint64_t kGeneratedLineBytes = 80;

// A chapter begins at every slot whose number is a multiple of this (slot 0 included).
inline constexpr std::uint64_t kGeneratedChapterSlots = 100;

// Appends bytes [offset, offset + length) of a generated book of `totalBytes` bytes to `out`;
// the range is cut at the book's end.
void AppendGeneratedBytes(std::uint64_t offset, std::size_t length, std::uint64_t totalBytes,
                          std::string& out);

// How many chapter headings a generated book of `totalBytes` bytes holds (numbered 1 to that).
std::uint64_t GeneratedChapterCount(std::uint64_t totalBytes);

// The heading line of chapter `number` (from 1), in code page 936 bytes, without its line end:
// "第", the number in ASCII digits, "章", a space (ASCII after an odd count of digits,
// full-width after an even one) and four characters.
std::string GeneratedChapterHeading(std::uint64_t number);
