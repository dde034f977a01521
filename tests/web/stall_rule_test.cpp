/*
 * Checks StallRule, which is built with a window length and a start time and then asked Alive(now,
 * totalReceived) again and again. The table drives it with simulated peers polled every 25 ms and
 * records the first poll that answers false. The last test shows that once a window has received
 * 1024 bytes, a new window opens at that poll; a window that ends with fewer bytes ends the
 * transfer.
 */
#include "web/stall_rule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace {

using std::chrono::milliseconds;

// A peer's pace: `bytes` arrive every `gapMs`, from `firstMs` on, until `stopMs` (then
// silence). The rule is asked every 25 ms, as the transfer loop does.
struct PaceRow {
  const char* name;
  long windowMs;
  long firstMs;
  // 0 means bytes at every poll from firstMs on; a bytes value of 0 means nothing ever arrives.
  long gapMs;
  std::uint64_t bytes;
  // From this time on, nothing arrives; kEndMs means the peer never stops.
  long stopMs;
  std::optional<long> deadAtMs;  // when the rule first says no; nothing: alive to the end
};

void PrintTo(const PaceRow& row, std::ostream* out) { *out << row.name; }

// Simulated span of 100 s, long enough for the 60-second window row.
constexpr long kEndMs = 100'000;
constexpr long kAskEveryMs = 25;

// Example: 341 bytes at 100, 200 and 300 ms total 1023 when the 300 ms window ends, one short of
// 1024, so the rule dies at 300. In the silence row, the last 4096 bytes arrive at 950 ms and open
// a window that ends empty at 1250 ms.
const PaceRow kPaceRows[] = {
    {"NothingAtAllDiesAtTheWindow", 300, 0, 0, 0, 0, 300},
    {"OneBytePerHundredMsDiesAtTheFirstWindow", 300, 100, 100, 1, kEndMs, 300},
    {"OneBytePerSecondDiesAtASixtySecondWindow", 60'000, 1000, 1000, 1, kEndMs, 60'000},
    {"AKibibyteEachWindowLives", 300, 300 - kAskEveryMs, 300 - kAskEveryMs, 1024, kEndMs, {}},
    {"ABitUnderAKibibyteEachWindowDies", 300, 100, 100, 341, kEndMs, 300},
    {"SteadyFourKibibytesEveryFiftyMsLives", 300, 0, 50, 4096, kEndMs, {}},
    {"SilenceAfterASteadyStreamDiesOneWindowLater", 300, 0, 50, 4096, 1000, 950 + 300},
    {"AFirstByteLaterThanTheWindowIsTooLate", 300, 400, 50, 4096, kEndMs, 300},
};

class StallRulePaces : public testing::TestWithParam<PaceRow> {};

TEST_P(StallRulePaces, EndTheTransferExactlyWhenAWindowSeesTooFewBytes) {
  const PaceRow& row = GetParam();
  // A default time point serves as the start; only offsets from it matter.
  const StallRule::Clock::time_point start{};
  StallRule rule(milliseconds(row.windowMs), start);
  std::uint64_t received = 0;
  std::optional<long> deadAt;
  // The loop ends at the first false answer, so deadAt holds the poll at which the rule gave up.
  for (long at = 0; at <= kEndMs && !deadAt; at += kAskEveryMs) {
    // Bytes arrive only at polls that fall on the peer's pace, and received is a running total,
    // because Alive takes totals rather than increments.
    if (row.bytes > 0 && at >= row.firstMs && at < row.stopMs &&
        (row.gapMs == 0 || (at - row.firstMs) % row.gapMs == 0)) {
      received += row.bytes;
    }
    if (!rule.Alive(start + milliseconds(at), received)) deadAt = at;
  }
  if (row.deadAtMs) {
    EXPECT_EQ(deadAt, row.deadAtMs);
  } else {
    EXPECT_FALSE(deadAt.has_value()) << "dead at " << *deadAt << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Paces, StallRulePaces, testing::ValuesIn(kPaceRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StallRule, AWindowOpensWhenThePreviousOneHadItsBytes) {
  const StallRule::Clock::time_point start{};
  StallRule rule(milliseconds(1000), start);
  EXPECT_TRUE(rule.Alive(start + milliseconds(900), 1023));
  EXPECT_TRUE(rule.Alive(start + milliseconds(950), 1024));  // a new window from 950 ms
  EXPECT_TRUE(rule.Alive(start + milliseconds(1900), 2047));
  // 950 + 1000: the window opened at 950 had received only 1023 bytes when it ran out.
  EXPECT_FALSE(rule.Alive(start + milliseconds(1950), 2047));
}

}  // namespace
