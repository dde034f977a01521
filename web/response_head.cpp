/*
 * Follows libcurl's header lines one at a time and keeps a ResponseHead for the response being
 * read, starting it afresh at every status line. A blank line closes a head. Interim 1xx heads are
 * passed over, and so are 3xx heads with a Location when redirects are followed. The first other
 * head becomes final, and every later line is ignored. Malformed field values leave fields empty
 * or absent rather than failing.
 */
#include "web/response_head.h"

#include <limits>

#include "text/text_helpers.h"
#include "web/header_scan.h"

namespace {

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal digits of `text`, saturating at the largest value; none without a digit.
// `rest` gets what follows them.
std::optional<std::uint64_t> ReadNumber(std::string_view text, std::string_view* rest = nullptr) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  size_t at = 0;
  std::uint64_t value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // Saturates instead of wrapping: with value 1844674407370955161, digit 6 exceeds (kMax-6)/10
    // and gives kMax, while digit 5 still fits exactly. Once at kMax, every further digit keeps it
    // there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  if (at == 0) return std::nullopt;
  if (rest != nullptr) *rest = text.substr(at);
  return value;
}

// The three digits after "HTTP/x.y ".
long StatusOf(std::string_view statusLine) {
  const size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view rest;
  const std::optional<std::uint64_t> code = ReadNumber(statusLine.substr(space + 1), &rest);
  // Reads the leading digits after the first space, so "HTTP/2 200" gives 200, and a code of four
  // or more digits, or none, gives 0.
  return code && *code < 1000 ? static_cast<long>(*code) : 0;
}

}  // namespace

std::optional<std::uint64_t> RangeStartOf(std::string_view contentRange) {
  std::string_view text = TrimSpaces(contentRange);
  if (TextLower(text.substr(0, 6)) != "bytes ") return std::nullopt;
  text = TrimSpaces(text.substr(6));
  std::string_view rest;
  const std::optional<std::uint64_t> start = ReadNumber(text, &rest);
  if (!start || !rest.starts_with('-')) return std::nullopt;
  std::string_view afterEnd;
  const std::optional<std::uint64_t> end = ReadNumber(rest.substr(1), &afterEnd);
  if (!end || *end < *start || !afterEnd.starts_with('/')) return std::nullopt;
  return start;
}

ResponseHeadReader::Step ResponseHeadReader::AddLine(std::string_view line) {
  if (final_) return Step::kMore;
  const std::string_view content = WithoutLineEnd(line);
  if (content.starts_with("HTTP/")) {
    head_ = ResponseHead{};
    head_.status = StatusOf(content);
    headBytes_ = 0;
    inHead_ = true;
  }
  if (!inHead_) return Step::kMore;
  // Each line is counted as if it ended in CR LF, whether or not it did. Because a status line
  // resets the count, each head of a redirect chain is capped on its own.
  headBytes_ += content.size() + 2;
  if (headBytes_ > kMaxHeaderBlockBytes) return Step::kTooLarge;
  if (!content.empty()) {
    const size_t colon = content.find(':');
    if (colon != std::string_view::npos && !content.starts_with("HTTP/")) {
      ReadField(TextLower(TrimSpaces(content.substr(0, colon))),
                TrimSpaces(content.substr(colon + 1)));
    }
    return Step::kMore;
  }
  inHead_ = false;
  if (head_.status >= 100 && head_.status < 200) return Step::kMore;
  if (followRedirects_ && head_.status >= 300 && head_.status < 400 && head_.hasLocation) {
    return Step::kMore;
  }
  // When chunked, any Content-Length that was also sent is dropped, so the length reads as
  // unknown.
  if (head_.chunked) head_.contentLength.reset();
  final_ = true;
  return Step::kFinalHead;
}

void ResponseHeadReader::ReadField(std::string_view name, std::string_view value) {
  if (name == "content-length") {
    // A repeated line overwrites the earlier one, and only leading digits count: "12abc" reads as
    // 12, and "abc" leaves none.
    head_.contentLength = ReadNumber(value);
  } else if (name == "transfer-encoding") {
    head_.chunked = TextLower(value).find("chunked") != std::string::npos;
  } else if (name == "content-range") {
    head_.rangeStart = RangeStartOf(value);
  } else if (name == "etag") {
    head_.etag = value;
  } else if (name == "last-modified") {
    head_.lastModified = value;
  } else if (name == "location") {
    head_.hasLocation = !value.empty();
  }
}
