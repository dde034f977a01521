#pragma once
// The two ways the demo site can be built: the classic site, whose markup and addresses the
// tool's built-in patterns read (core/builtin_profile.h), and an alternate site built differently
// throughout, for testing site profiles (its markup is described in demo_pages.h, its profile
// is tests/data/alternate_site.ini).

#include <string_view>

enum class SiteMarkup { kClassic, kAlternate };

// The alternate site's addresses: POST /search.php with "q=<keyword, UTF-8, %XX>&kind=book";
// book page /book/<id>; download page /get/<id>.htm; file server
// /files/<year>/<UTF-8 name %XX>.txt.
inline constexpr std::string_view kAlternateSearchPath = "/search.php";
inline constexpr std::string_view kAlternateBookPath = "/book/";
inline constexpr std::string_view kAlternateDownloadPath = "/get/";
inline constexpr std::string_view kAlternateDownloadSuffix = ".htm";
inline constexpr std::string_view kAlternateFilePath = "/files/";
