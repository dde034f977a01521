/*
 * Alive renews the window each time kStallMinBytes have arrived since it opened; otherwise it
 * reports whether the window still has time left.
 */
#include "web/stall_rule.h"

StallRule::StallRule(std::chrono::milliseconds window, Clock::time_point start)
    : window_(window), windowStart_(start) {}

bool StallRule::Alive(Clock::time_point now, std::uint64_t received) {
  if (received - receivedAtStart_ >= kStallMinBytes) {
    windowStart_ = now;
    receivedAtStart_ = received;
    return true;
  }
  return now - windowStart_ < window_;
}
