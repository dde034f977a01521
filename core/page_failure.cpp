#include "core/page_failure.h"

#include <cstdint>

#include "web/web_settings.h"

namespace {

// "32 MiB" for a whole number of MiB, else the bytes.
std::string SizeWords(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

std::string PageFailureWords(const FetchFailure& failure) {
  switch (failure.kind) {
    case TransferFailure::kNone:
      if (failure.httpStatus >= 200 && failure.httpStatus <= 299) {
        return "the site sent an empty page";
      }
      return "the site sent an empty page (HTTP " + std::to_string(failure.httpStatus) + ")";
    case TransferFailure::kTooLarge:
      // Running out of memory while the body came in is reported as too large, by its detail.
      if (failure.detail == "out of memory") return kOutOfMemoryWords;
      return "the page is larger than " + SizeWords(CurrentWebSettings().maxPageBytes);
    default:
      break;
  }
  std::string words(TransferFailureWords(failure.kind));
  if (!failure.detail.empty()) words += ": " + failure.detail;
  return words;
}
