#pragma once
// The end of a search in MainWindow: the answer's rows into the result list.

#include <string>

#include "core/site_profile.h"

// Cuts the answer's body `bodyUtf8` (UTF-8) into result rows with g_resultRegex and the profile's
// result pattern, keeps the
// cleaned text (UTF-8) in g_searchPage and appends one row per result to 超级列表框1 of
// MainWindow, in one insertion. Returns the number of rows added. On the window thread.
int ShowResultRows(const SiteProfile& profile, std::string bodyUtf8);
