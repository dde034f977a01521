#pragma once
// The end of a search in MainWindow: the answer's rows into the result list.

#include <string>
#include <string_view>

#include "core/site_profile.h"

// What the user is told when a page's rows do not fit in memory.
inline constexpr std::string_view kOutOfMemoryNotice = "内存不足，无法列出这一页的搜索结果。";
inline constexpr int kOutOfMemoryNoticeMs = 5000;

// Cuts the answer's body `bodyUtf8` (UTF-8) into result rows with g_resultRegex and the
// profile's result pattern, keeps the cleaned text (UTF-8) in g_searchPage and appends one row
// per result to 超级列表框1 of MainWindow, in one insertion. Returns the number of rows added.
// On the window thread. When the rows do not fit in memory, adds none, empties g_searchPage
// and says so in a notice (kOutOfMemoryNotice).
int ShowResultRows(const SiteProfile& profile, std::string bodyUtf8);
