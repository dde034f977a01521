/*
 * Builds one search attempt's address and body from the profile's templates, then runs its fetch
 * on a worker. A failed fetch or a failed allocation is returned as an empty body with failure
 * words, never as an exception.
 */
#include "core/search_request.h"

#include <new>

#include "core/page_failure.h"
#include "text/bytes.h"
#include "web/fetch.h"

std::string SearchBody(const SiteProfile& profile, std::string_view keyword) {
  return ExpandTemplate(profile.searchBody, profile, {.keyword = keyword});
}

std::string SearchAddress(const SiteProfile& profile, std::string_view keyword) {
  return "http://" + profile.novelHost +
         ExpandTemplate(profile.searchPath, profile, {.keyword = keyword});
}

SearchAttempt MakeSearchAttempt(const SiteProfile& profile, std::string_view keyword,
                                std::uint64_t searchNumber) {
  return {SearchAddress(profile, keyword), SearchBody(profile, keyword), searchNumber};
}

SearchAnswer SearchRequest(const SearchAttempt& attempt, const std::atomic<bool>* abort) {
  FetchFailure failure;
  FetchParams params;
  params.method = 1;
  params.bodyText = attempt.body;
  params.abort = abort;
  params.failure = &failure;
  SearchAnswer answer;
  // A worker's routine must not throw: a page that does not fit is a failed attempt.
  try {
    // Only an empty body is treated as failure below, so a reply with an empty body also gets
    // failure words from what FetchBytes wrote into `failure`.
    answer.body.assign(BytesView(FetchBytes(attempt.address, params)));
  } catch (const std::bad_alloc&) {
    answer.body = std::string();
    answer.failure = kOutOfMemoryWords;
    return answer;
  }
  if (answer.body.empty()) answer.failure = PageFailureWords(failure);
  return answer;
}
