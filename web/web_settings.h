#pragma once
// Process-wide settings of every transfer: limits the platform's HTTP objects had and
// libcurl lacks, and the CA certificates to trust. Set once at start (tests shorten the
// limits); read by every call.

#include <cstdint>
#include <string>

struct WebSettings {
  std::string caFile;              // PEM certificates used instead of the system's store
  long connectTimeoutMs = 30'000;  // no connection within this: the transfer fails
  // Fewer than 1024 bytes received within this window: the transfer fails as stalled.
  long stallWindowMs = 60'000;
  long pageTimeoutMs = 120'000;  // the overall limit of one FetchBytes request; 0: none
  std::uint64_t maxPageBytes = std::uint64_t{32} << 20;  // FetchBytes bodies
  std::uint64_t maxBookBytes = std::uint64_t{1} << 30;   // DownloadWhole resources
  long maxRedirects = 20;
};

void SetWebSettings(const WebSettings& settings);
WebSettings CurrentWebSettings();

// The stall window in force: stallWindowMs, or the default when it is not above 0.
long StallWindowMs(const WebSettings& settings);

// libcurl's global set-up; called once before any thread starts a transfer (idempotent).
void WebGlobalInit();
