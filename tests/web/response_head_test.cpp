/*
 * Checks RangeStartOf, which takes the first byte position from a Content-Range value, and
 * ResponseHeadReader, which is fed a response's header lines one at a time and answers each with a
 * Step. The reader passes over interim 1xx heads and, when constructed with follow true, over
 * redirects that carry a non-blank Location. The blank line ending the head the transfer stops at
 * returns kFinalHead; that head's status, length, validators and range are then read from Head().
 * Lines after it change nothing, and a head past kMaxHeaderBlockBytes yields kTooLarge.
 */
#include "web/response_head.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "web/header_scan.h"

namespace {

using Step = ResponseHeadReader::Step;

struct RangeRow {
  const char* name;
  const char* value;
  // Expected first byte, or nullopt for an unsatisfied range, an end before its start, a missing
  // "/total", another unit or an empty value.
  std::optional<std::uint64_t> start;
};

void PrintTo(const RangeRow& row, std::ostream* out) { *out << row.name; }

// The unit is read in any case, spaces around the parts are allowed, the total may be "*", and the
// largest 64-bit value is read without overflow.
const RangeRow kRangeRows[] = {
    {"Plain", "bytes 5-9/10", 5},
    {"UnknownTotal", "bytes 0-99/*", 0},
    {"CapitalUnitAndSpaces", " BYTES  7-7/8 ", 7},
    {"Unsatisfied", "bytes */10", std::nullopt},
    {"EndBeforeStart", "bytes 9-5/10", std::nullopt},
    {"NoTotal", "bytes 5-9", std::nullopt},
    {"OtherUnit", "items 5-9/10", std::nullopt},
    {"Empty", "", std::nullopt},
    {"Huge", "bytes 18446744073709551615-18446744073709551615/*", UINT64_MAX},
};

class ContentRanges : public testing::TestWithParam<RangeRow> {};

TEST_P(ContentRanges, GiveTheirFirstBytePositionOrNothing) {
  EXPECT_EQ(RangeStartOf(GetParam().value), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Values, ContentRanges, testing::ValuesIn(kRangeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Feeds the lines (each given its CR LF) and returns the step of each.
std::vector<Step> Feed(ResponseHeadReader& reader, const std::vector<std::string>& lines) {
  std::vector<Step> steps;
  // One step is kept per line, so a test can check every intermediate answer and not just the
  // last.
  for (const std::string& line : lines) steps.push_back(reader.AddLine(line + "\r\n"));
  return steps;
}

// Of the eleven lines, only the blank line ending the 200 head returns kFinalHead. The 100 head
// and the followed 302 are passed over, and the redirect's Content-Length 5 and Location do not
// carry into the kept head.
TEST(ResponseHeadReader, SkipsInterimAnswersAndFollowedRedirects) {
  ResponseHeadReader reader(true);
  const std::vector<Step> steps =
      Feed(reader, {"HTTP/1.1 100 Continue", "", "HTTP/1.1 302 Found", "Location: /next",
                    "Content-Length: 5", "", "HTTP/1.1 200 OK", "Content-Length: 12",
                    "ETag: \"v1\"", "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT", ""});
  // Every step but the last must be kMore.
  const std::vector<Step> expected(steps.size() - 1, Step::kMore);
  EXPECT_EQ(std::vector<Step>(steps.begin(), steps.end() - 1), expected);
  EXPECT_EQ(steps.back(), Step::kFinalHead);
  EXPECT_TRUE(reader.FinalSeen());
  const ResponseHead& head = reader.Head();
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.contentLength, 12u);
  EXPECT_EQ(head.etag, "\"v1\"");
  EXPECT_EQ(head.lastModified, "Sat, 01 Jan 2000 00:00:00 GMT");
  EXPECT_FALSE(head.hasLocation);
}

// follow goes to the reader's constructor; final says whether the head's blank line ends the
// reading.
struct FinalRow {
  const char* name;
  bool follow;
  std::vector<std::string> lines;  // one head, its blank line last
  bool final;
};

void PrintTo(const FinalRow& row, std::ostream* out) { *out << row.name; }

// A redirect is final when it is not followed or its Location is missing or blank after trimming;
// a 404 is final even with a Location; a 1xx head never is.
const FinalRow kFinalRows[] = {
    {"RedirectNotFollowed", false, {"HTTP/1.1 302 Found", "Location: /x", ""}, true},
    {"RedirectFollowed", true, {"HTTP/1.1 301 Moved", "location:  /x ", ""}, false},
    {"RedirectWithoutLocation", true, {"HTTP/1.1 302 Found", ""}, true},
    {"RedirectWithEmptyLocation", true, {"HTTP/1.1 302 Found", "Location:  ", ""}, true},
    {"ErrorPage", true, {"HTTP/1.1 404 Not Found", "Location: /x", ""}, true},
    {"Interim", true, {"HTTP/1.1 103 Early Hints", ""}, false},
};

class FinalHeads : public testing::TestWithParam<FinalRow> {};

TEST_P(FinalHeads, AreTheAnswersLibcurlDoesNotLookPast) {
  ResponseHeadReader reader(GetParam().follow);
  const std::vector<Step> steps = Feed(reader, GetParam().lines);
  EXPECT_EQ(steps.back(), GetParam().final ? Step::kFinalHead : Step::kMore);
  EXPECT_EQ(reader.FinalSeen(), GetParam().final);
}

INSTANTIATE_TEST_SUITE_P(Heads, FinalHeads, testing::ValuesIn(kFinalRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Transfer-Encoding chunked, in any case, overrides Content-Length and leaves the length unknown;
// later trailer and status lines return kMore and change nothing in the kept head.
TEST(ResponseHeadReader, AChunkedBodyHasNoLengthAndTrailersAreIgnored) {
  ResponseHeadReader reader(true);
  Feed(reader, {"HTTP/1.1 200 OK", "Content-Length: 99", "Transfer-Encoding: Chunked", ""});
  EXPECT_EQ(reader.Head().contentLength, std::nullopt);
  EXPECT_EQ(reader.AddLine("ETag: \"trailer\"\r\n"), Step::kMore);
  EXPECT_EQ(reader.AddLine("HTTP/1.1 500 Late\r\n"), Step::kMore);
  EXPECT_EQ(reader.Head().etag, "");
  EXPECT_EQ(reader.Head().status, 200);
}

// Content-Length is read in any header case with surrounding spaces. A value too large for 64 bits
// saturates at UINT64_MAX, and a negative one leaves the length unknown.
TEST(ResponseHeadReader, ReadsLengthsAndRangesOfEveryShape) {
  ResponseHeadReader reader(true);
  Feed(reader,
       {"HTTP/1.1 206 Partial Content", "content-length:  5 ", "Content-Range: bytes 5-9/10", ""});
  EXPECT_EQ(reader.Head().contentLength, 5u);
  EXPECT_EQ(reader.Head().rangeStart, 5u);

  ResponseHeadReader huge(true);
  Feed(huge, {"HTTP/1.1 200 OK", "Content-Length: 99999999999999999999999", ""});
  EXPECT_EQ(huge.Head().contentLength, UINT64_MAX);

  ResponseHeadReader unreadable(true);
  Feed(unreadable, {"HTTP/1.1 200 OK", "Content-Length: -5", ""});
  EXPECT_EQ(unreadable.Head().contentLength, std::nullopt);
}

// Feeds 1012-byte lines after the status line until the step changes or more than the cap has been
// sent. The reader must answer kTooLarge, and only after more than kMaxHeaderBlockBytes minus one
// line, so it neither refuses early nor lets the loop run out with kMore.
TEST(ResponseHeadReader, RefusesAHeadPastTheCap) {
  ResponseHeadReader reader(true);
  EXPECT_EQ(reader.AddLine("HTTP/1.1 200 OK\r\n"), Step::kMore);
  const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
  Step step = Step::kMore;
  size_t sent = 0;
  while (step == Step::kMore && sent <= kMaxHeaderBlockBytes) {
    step = reader.AddLine(line);
    sent += line.size();
  }
  EXPECT_EQ(step, Step::kTooLarge);
  EXPECT_GT(sent, kMaxHeaderBlockBytes - line.size());
}

}  // namespace
