#pragma once
// Why a page request brought no page, in a few plain English words for the fronts.

#include <string>

#include "web/fetch.h"

// Words for the failure of a FetchBytes call that gave no body: "the page is larger than
// 32 MiB" (the limit in force now), "the page did not fit in memory", "could not connect to the
// server: <libcurl's words>", ..., and "the site sent an empty page" when the transfer went
// through without a body.
std::string PageFailureWords(const FetchFailure& failure);

// The words for a page that did not fit in memory (a std::bad_alloc caught by a job).
inline constexpr const char* kOutOfMemoryWords = "the page did not fit in memory";
