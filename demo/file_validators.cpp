/*
 * Derives a book file's ETag and Last-Modified and decides how one Range header is answered.
 * BookValidators hashes the book's bytes (or, for the generated book, its size) with 64-bit
 * FNV-1a. It turns the book's date string into an HTTP date through day-count arithmetic.
 * AnswerRange compares If-Range against those validators before it honours a single byte range.
 */
#include "demo/file_validators.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

namespace {

// 64-bit FNV-1a with its usual offset basis and prime; passing a previous hash in as `hash`
// continues that hash over more bytes.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ull) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  // Counts years from March, so that the leap day ends a year: January and February belong to the
  // year before. For 1970-01-01 this gives 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse, for the day after a month's last.
void CivilFromDays(std::int64_t z, int& year, unsigned& month, unsigned& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400) + (month <= 2);
}

std::string HttpDate(std::int64_t days) {
  // Day 0 is 1970-01-01, a Thursday, so the list starts at Thu. The double modulo keeps the index
  // in 0..6 for negative days.
  static constexpr std::array<const char*, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                           "Mon", "Tue", "Wed"};  // from 1970-01-01
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int year = 0;
  unsigned month = 1;
  unsigned day = 1;
  CivilFromDays(days, year, month, day);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d 08:00:00 GMT",
                kWeekdays[static_cast<size_t>(((days % 7) + 7) % 7)], day, kMonths[month - 1],
                year);
  return text;
}

std::optional<std::uint64_t> ReadDecimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

FileValidators BookValidators(const DemoBook& book, bool replaced) {
  // The generated book's bytes follow from its size alone, so the size stands for them.
  std::uint64_t hash =
      book.generated ? Fnv1a("generated " + std::to_string(book.size)) : Fnv1a(book.content);
  if (replaced) hash = Fnv1a("replaced", hash);
  char etag[24];
  std::snprintf(etag, sizeof etag, "\"%016llx\"", static_cast<unsigned long long>(hash));
  int year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  // A date that does not parse leaves the fields not yet read at 1970, 1 and 1, so there is no
  // error path.
  std::sscanf(book.date.c_str(), "%d-%u-%u", &year, &month, &day);
  return {etag, HttpDate(DaysFromCivil(year, month, day) + (replaced ? 1 : 0))};
}

RangeAnswer AnswerRange(std::string_view range, std::string_view ifRange,
                        const FileValidators& validators, std::uint64_t size) {
  RangeAnswer whole;
  range = Trimmed(range);
  ifRange = Trimmed(ifRange);
  constexpr std::string_view kUnit = "bytes=";
  // Only the "bytes=" unit is honoured; any other Range yields the whole file.
  if (range.substr(0, kUnit.size()) != kUnit) return whole;
  if (!ifRange.empty() && ifRange != validators.etag && ifRange != validators.lastModified) {
    return whole;
  }
  const std::string_view byteRange = Trimmed(range.substr(kUnit.size()));
  const size_t dash = byteRange.find('-');
  // A missing dash or any comma (several ranges) falls back to the whole file.
  if (dash == byteRange.npos || byteRange.find(',') != byteRange.npos) return whole;
  const std::optional<std::uint64_t> from = ReadDecimal(byteRange.substr(0, dash));
  const std::optional<std::uint64_t> to = ReadDecimal(byteRange.substr(dash + 1));
  RangeAnswer part{RangeAnswer::kPart, 0, 0};
  if (from) {
    // For size 1000, "bytes=500-" and "bytes=500-2000" both give 500..999. When a text after the
    // dash fails to parse, or is below the start as in "bytes=5-3", the whole file is served.
    if (dash + 1 < byteRange.size() && (!to || *to < *from)) return whole;
    if (*from >= size) return {RangeAnswer::kUnsatisfiable, 0, 0};
    part.first = *from;
    part.last = to ? std::min(*to, size - 1) : size - 1;
  } else {
    if (dash != 0 || !to) return whole;
    // A suffix asking for 0 bytes, or any suffix on an empty file, cannot be met.
    if (*to == 0 || size == 0) return {RangeAnswer::kUnsatisfiable, 0, 0};
    // For size 1000, "bytes=-300" gives 700..999; a suffix larger than the file starts at byte 0.
    part.first = size - std::min(*to, size);
    part.last = size - 1;
  }
  return part;
}
