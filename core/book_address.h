#pragma once
// Working out a book's download address, both ways the tool offers: computed from the book's
// date and name on the file server (mode (2)), or read from the site's own pages (mode (1)).
// The profile gives the patterns and the address shapes. Shared by the windows and the command
// line; texts are the project's narrow texts.

#include <atomic>
#include <string>
#include <string_view>

#include "core/site_profile.h"

class RegexObject;

// The book's name as it travels in an address: every byte of its UTF-8 form as "%" and two
// upper-case hex digits, ASCII letters included.
std::string EncodedBookName(std::string_view bookName);

// The profile's ComputedAddress with {year} the year found in `date` by a search of the
// profile's DatePattern on `yearRegex` (which keeps the search; "" when it finds none) and
// {name} the encoded name.
std::string ComputedAddress(RegexObject& yearRegex, const SiteProfile& profile,
                            std::string_view name, std::string_view date);

// What a resolution went through, for those who report it step by step.
struct ResolvedAddress {
  std::string address;            // "http://" + the link with the name encoded
  std::string pageName;           // the download page's name found on the book page ("" none)
  std::string downloadPage;       // the download page's address
  std::string link;               // the link found on the download page ("" none)
  bool bookPageAnswered = false;  // a page came back from the book page's address
  bool downloadPageAnswered = false;
  // Why no link was found, in plain English ("" when one was): which page and what went
  // wrong with it, e.g. "the book page: the page is larger than 32 MiB".
  std::string failure;
};

// Reads the book page at `pageAddress` for the name of its download page (DownloadPagePattern),
// reads that page (DownloadPageAddress) for the download link (DownloadLinkPattern), and gives
// "http://" + the link with every occurrence of `bookName` (ASCII letter case ignored) replaced
// by the encoded name. Two blocking GETs on the calling thread, each bounded by the page limit;
// a page that cannot be fetched or lacks its pattern leaves that piece empty, so the worst
// outcome is "http://". Setting `abort` ends a running page request, and a second one is then
// not made. Never throws: a page that does not fit in memory is a page that cannot be fetched.
ResolvedAddress ResolveAddress(const SiteProfile& profile, std::string_view pageAddress,
                               std::string_view bookName, const std::atomic<bool>* abort = nullptr);

// ResolveAddress(...).address: the resolution routine of mode (1).
std::string ResolveDownloadAddress(const SiteProfile& profile, std::string_view pageAddress,
                                   std::string_view bookName);
