#pragma once
// The question a reader asks when downloads stop working: does the site still answer the way
// the profile says? Six steps in order, each with what it saw: the search post is answered,
// the result pattern cuts a row, the first row's computed address serves text, its book page
// holds the download-page link, the download page holds the download link, and the resolved
// address serves text.

#include <string>
#include <string_view>
#include <vector>

#include "core/search_loop.h"
#include "core/site_profile.h"

struct SiteCheckStep {
  std::string name;  // "search", "rows", "computed", "book-page", "download-page", "file"
  bool ok = false;
  std::string detail;  // what it saw, in plain English with the site's texts quoted (a text)
};

struct SiteCheck {
  bool ok = false;  // every step held
  std::vector<SiteCheckStep> steps;
};

// Runs the six steps against the site of `profile`, searching for `keyword` with at most
// `attempts` posts. A step whose input an earlier step could not give fails as not checked.
SiteCheck CheckSite(const SiteProfile& profile, std::string_view keyword,
                    const SearchTiming& timing, int attempts);
