#pragma once
// One search attempt: the search form's body and address as the profile shapes them, and the
// post a worker makes.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/site_profile.h"

// The profile's SearchBody with {keyword} the UTF-8 bytes of `keyword` each as "%XX".
std::string SearchBody(const SiteProfile& profile, std::string_view keyword);

// "http://" + the novel host + the profile's SearchPath: always plain HTTP.
std::string SearchAddress(const SiteProfile& profile, std::string_view keyword);

// What one attempt needs, read on the caller's thread when the attempt starts.
struct SearchAttempt {
  std::string address;
  std::string body;
  std::uint64_t searchNumber = 0;  // the search it belongs to (SearchPage::BeginSearch)
};

SearchAttempt MakeSearchAttempt(const SiteProfile& profile, std::string_view keyword,
                                std::uint64_t searchNumber);

// What one post brought: the body as the site sent it (UTF-8), "" when no answer came; and
// when none came, why.
struct SearchAnswer {
  std::string body;
  std::string failure;  // plain English words (PageFailureWords), "" when a body came
};

// The work of one attempt, on a worker: posts the form. Setting `abort` ends the transfer.
// Never throws: a page past the page limit, or one that does not fit in memory, is no answer.
SearchAnswer SearchRequest(const SearchAttempt& attempt, const std::atomic<bool>* abort = nullptr);
