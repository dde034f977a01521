#pragma once
// The stall rule of every transfer: fewer than kStallMinBytes received within one window
// ends it. A window opens at the start and again each time the current one has seen its
// kStallMinBytes, so a peer that keeps up that pace never trips the rule and a slower one
// always does, however it spreads its bytes. Pure: the caller hands in the times.

#include <chrono>
#include <cstdint>

inline constexpr std::uint64_t kStallMinBytes = 1024;

class StallRule {
 public:
  using Clock = std::chrono::steady_clock;

  StallRule(std::chrono::milliseconds window, Clock::time_point start);

  // `received` is every byte received so far (it never goes down). False once a whole window
  // has passed with fewer than kStallMinBytes of them.
  bool Alive(Clock::time_point now, std::uint64_t received);

 private:
  std::chrono::milliseconds window_;
  Clock::time_point windowStart_;
  std::uint64_t receivedAtStart_ = 0;
};
