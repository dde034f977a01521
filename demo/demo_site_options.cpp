/*
 * Clamps every numeric field of a DemoSiteOptions set into the range the rest of the demo expects,
 * and leaves strings and flags as they are.
 */
#include "demo/demo_site_options.h"

#include <algorithm>

#include "demo/generated_book.h"

DemoSiteOptions Bounded(DemoSiteOptions options) {
  // The floor is one generated slot, so a book is never shorter than one line.
  options.largeBookBytes =
      std::clamp(options.largeBookBytes, kGeneratedLineBytes, kMaxLargeBookBytes);
  options.emptySearchAnswers = std::clamp(options.emptySearchAnswers, 0, kMaxEmptyAnswers);
  options.delayMs = std::clamp(options.delayMs, 0, kMaxDelayMs);
  // Any status other than the two served ones becomes 0, which the header's field comment treats
  // as no forced status.
  if (options.downloadStatus != 404 && options.downloadStatus != 500) options.downloadStatus = 0;
  // The floor is -1, not 0, so the default -1 passes unchanged.
  options.searchResultCount = std::clamp(options.searchResultCount, -1, kMaxSearchResults);
  options.downloadBytesPerSecond = std::max(options.downloadBytesPerSecond, 0);
  options.pageBytesPerSecond = std::max(options.pageBytesPerSecond, 0);
  options.oversizePageBytes = std::min(options.oversizePageBytes, kMaxPageBytes);
  options.longIntroBytes = std::min(options.longIntroBytes, kMaxPageBytes);
  return options;
}
