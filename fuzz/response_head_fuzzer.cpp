// Response heads read line by line as libcurl hands them over: which head is the answer, and
// what it says of the body to come (length, range, validators).

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "web/header_scan.h"
#include "web/response_head.h"

namespace {

// The lines as libcurl delivers them: each with its own line end, the last maybe without.
std::vector<std::string_view> DeliveredLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    // Cuts after each LF and keeps it, so "a\r\nb" gives "a\r\n" and "b", and the pieces rejoin
    // into the input exactly.
    const size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return lines;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A found range start stands in the text as "bytes", blanks, its digits, "-", more digits
// and "/".
void CheckRange(std::string_view value) {
  const std::optional<std::uint64_t> start = RangeStartOf(value);
  if (!start) return;
  // Only the unit is found case-insensitively. Folding keeps every byte in place, so offsets found
  // in folded index value directly.
  const std::string folded = FoldEveryByte(value);
  const size_t unit = folded.find("bytes ");
  FUZZ_CHECK(unit != std::string::npos, "a range start without the bytes unit", HexDump(value));
  // 6 is the length of "bytes "; blanks and tabs after it are skipped before the digits.
  size_t at = unit + 6;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
  const size_t digits = at;
  while (at < value.size() && IsDigit(value[at])) ++at;
  FUZZ_CHECK(at > digits && at < value.size() && value[at] == '-',
             "a range start that is not followed by '-'", HexDump(value));
  const std::string_view number = value.substr(digits, at - digits);
  // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so stoull cannot throw
  // or overflow here.
  if (number.size() < 20) {  // fits: no saturation to look at
    FUZZ_CHECK(*start == std::stoull(std::string(number)), "the range start is not its digits",
               HexDump(value));
  }
  FUZZ_CHECK(value.find('/', at) != std::string_view::npos, "a range without '/'", HexDump(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The reader's mode: with follow set, a 3xx head carrying a Location is not the answer.
  const bool follow = in.ConsumeBool();
  const std::string raw = in.ConsumeRemainingBytesAsString();

  ResponseHeadReader reader(follow);
  size_t headBytes = 0;
  for (const std::string_view line : DeliveredLines(raw)) {
    // State before the line, so a line arriving after the answer's head can be shown to leave it
    // untouched.
    const bool wasFinal = reader.FinalSeen();
    const ResponseHead before = reader.Head();
    const ResponseHeadReader::Step step = reader.AddLine(line);
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      CheckRange(line.substr(colon + 1));
    }
    // Every line counts two bytes beyond its delivered size, and a kTooLarge refusal is required
    // only once this sum is past kMaxHeaderBlockBytes.
    headBytes += line.size() + 2;
    if (wasFinal) {
      FUZZ_CHECK(step == ResponseHeadReader::Step::kMore, "a line after the answer's head counted",
                 HexDump(line));
      FUZZ_CHECK(reader.Head().status == before.status && reader.Head().etag == before.etag &&
                     reader.Head().contentLength == before.contentLength,
                 "a line after the answer's head changed it", HexDump(line));
      continue;
    }
    // Reading stops at a refusal; no further lines are fed.
    if (step == ResponseHeadReader::Step::kTooLarge) {
      FUZZ_CHECK(headBytes > kMaxHeaderBlockBytes, "refused a head below the cap",
                 std::to_string(headBytes));
      break;
    }
    if (step == ResponseHeadReader::Step::kFinalHead) {
      const ResponseHead& head = reader.Head();
      FUZZ_CHECK(reader.FinalSeen(), "the final head is not marked as seen", "");
      // A 1xx status is interim and must never end the head search.
      FUZZ_CHECK(head.status < 100 || head.status >= 200, "an interim answer taken as final",
                 std::to_string(head.status));
      FUZZ_CHECK(!follow || head.status < 300 || head.status >= 400 || !head.hasLocation,
                 "a redirect that is followed taken as final", std::to_string(head.status));
      // A head may not report both chunked transfer and a Content-Length.
      FUZZ_CHECK(!head.chunked || !head.contentLength, "a chunked body with a length", "");
      FUZZ_CHECK(head.status < 1000, "a status of more than three digits",
                 std::to_string(head.status));
    }
  }
  return 0;
}
