#pragma once
// The demo site's HTML pages, UTF-8. Each page has the header, navigation and footer a real
// page carries around its content, and comes in the two markups of site_markup.h.
//
// The classic markup is the one the tool's built-in patterns read (core/builtin_profile.h): CR LF
// line ends, result blocks <div class="searchTopic">, <div class="searchIntro"> and
// <div class="searchInfo"> joined by CR LF and eight spaces; book pages /txt/<id>.html with
// <li class="downAddress_li">; download pages /txt/down<id>.html with the bookdown.png link
// to http://<file host>/d/file/p/txt/<year>/<name>.txt.
//
// The alternate markup, for testing site profiles (tests/data/alternate_site.ini), has LF line
// ends and gives the same six facts of a result in another order, one <li> per book:
//   <li class="book"><a href="/book/<id>">NAME</a><span class="by">AUTHOR</span>
//   <span class="size">SIZE</span><span class="date">YYYY-MM-DD</span>
//   <p class="blurb">INTRO</p><a class="page" href="ADDRESS">ADDRESS</a></li>
// (all on one line), inside <ul class="books">; ADDRESS is http://<site host>/book/<id>, and
// the keyword is not highlighted. A book page /book/<id> links its download page with
// <a class="get" href="/get/<download id>.htm" rel="nofollow">; the download page
// /get/<download id>.htm holds <a id="txt" rel="nofollow" href="http://<file host>/files/
// <year>/<name>.txt">, the name written raw as on the classic site.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_catalogue.h"
#include "demo/page_stream.h"
#include "demo/site_markup.h"

struct SearchPageOptions {
  std::string siteHost = "127.0.0.1:8080";  // host[:port] of the book page addresses
  int resultCount = -1;      // -1: the matching books; 0..100000: that many rows, all books
                             // in turn whatever the keyword
  bool invalidUtf8 = false;  // put byte runs that are not UTF-8 into the page and each intro
  std::uint64_t longIntroBytes = 0;  // > 0: the middle row's introduction is this long
  SiteMarkup markup = SiteMarkup::kClassic;
};

// The answer to a search for `keywordUtf8`: one result per book whose name holds the keyword
// (ASCII letter case ignored; an empty keyword matches every book). Classic: the keyword in
// each title wrapped in <em></em>, blocks joined by "\r\n" and eight spaces.
PageStream SearchPageStream(std::string_view keywordUtf8, const std::vector<DemoBook>& catalogue,
                            const SearchPageOptions& page);
std::string MakeSearchPage(std::string_view keywordUtf8, const std::vector<DemoBook>& catalogue,
                           const SearchPageOptions& page);

// The same over the default catalogue, classic, for benchmarks: `resultCount` as in
// SearchPageOptions.
std::string MakeSearchPage(std::string_view keywordUtf8, int resultCount = -1);

// What the site shows for a search request that is not a well-formed form: no results.
PageStream SearchErrorPageStream(SiteMarkup markup);
std::string MakeSearchErrorPage(SiteMarkup markup = SiteMarkup::kClassic);

// A book's page, holding the link to its download page.
PageStream BookPageStream(const DemoBook& book, SiteMarkup markup);
std::string MakeBookPage(const DemoBook& book, SiteMarkup markup = SiteMarkup::kClassic);

// A book's download page, whose link is http://<fileHost>, the file server's path, the year,
// "/", the link name written raw and ".txt".
PageStream DownloadPageStream(const DemoBook& book, std::string_view fileHost, SiteMarkup markup);
std::string MakeDownloadPage(const DemoBook& book, std::string_view fileHost,
                             SiteMarkup markup = SiteMarkup::kClassic);

// The body of a 404 or 500 answer.
PageStream StatusPageStream(int status, SiteMarkup markup);
std::string MakeStatusPage(int status, SiteMarkup markup = SiteMarkup::kClassic);

// A "not found" HTML page a careless file server sends with status 200 instead of a book.
// Variants differ in how it starts: "<!DOCTYPE html>"; a UTF-8 BOM then "<!doctype html>";
// a BOM, white space, then "<!DocType HTML>".
inline constexpr int kMissingFilePageVariants = 3;
std::string MakeMissingFilePage(int variant);
