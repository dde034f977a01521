/*
 * Works out a book's download address in two ways. ComputedAddress fills the profile's
 * computed-address template with a year found in a date. ResolveAddress fetches the book page,
 * takes the download page's name from it, then fetches that page and takes the link from it. Each
 * fetch goes through Page, which turns a failed fetch into words, and each search goes through
 * FirstGroup. ResolvedAddress records every step for callers that report them, and
 * ResolveDownloadAddress keeps only the final address.
 */
#include "core/book_address.h"

#include <new>

#include "core/page_failure.h"
#include "text/bytes.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_find.h"
#include "text/url_encode.h"
#include "web/fetch.h"

namespace {

// The page at `address` as a text; `answered` says whether anything came back, and `failure`
// why not.
std::string Page(std::string_view address, const std::atomic<bool>* abort, bool& answered,
                 std::string& failure) {
  FetchFailure fetchFailure;
  FetchParams params;
  params.abort = abort;
  params.failure = &fetchFailure;
  try {
    const Bytes body = FetchBytes(address, params);
    // An empty body counts as no answer, and the reason then comes from the fetch's own failure
    // record.
    answered = !body.empty();
    if (!answered) failure = PageFailureWords(fetchFailure);
    return Utf8ToGbk(body);
  } catch (const std::bad_alloc&) {
    answered = false;
    failure = kOutOfMemoryWords;
    return {};
  }
}

// Group 1 of the first match of `pattern` in `page`; "" when it does not match.
std::string FirstGroup(std::string_view pattern, std::string_view page) {
  // A fresh RegexObject on each call, so no search state carries over from one page to the next.
  RegexObject regex;
  regex.Search(pattern, page);
  return regex.SubmatchText(1, 1);
}

// A null flag means the request can never be aborted.
bool Aborted(const std::atomic<bool>* abort) { return abort && abort->load(); }

}  // namespace

std::string EncodedBookName(std::string_view bookName) {
  return UrlEncode(bookName, /*keepPlain=*/false, /*toUtf8=*/true);
}

std::string ComputedAddress(RegexObject& yearRegex, const SiteProfile& profile,
                            std::string_view name, std::string_view date) {
  yearRegex.Search(profile.datePattern, date);
  const std::string year = yearRegex.SubmatchText(1, 1);
  return ExpandTemplate(profile.computedAddress, profile, {.year = year, .name = name});
}

ResolvedAddress ResolveAddress(const SiteProfile& profile, std::string_view pageAddress,
                               std::string_view bookName, const std::atomic<bool>* abort) {
  ResolvedAddress resolved;
  try {
    std::string why;
    // The search runs even when the book page did not answer; it then searches an empty text and
    // finds no name.
    resolved.pageName = FirstGroup(profile.downloadPagePattern,
                                   Page(pageAddress, abort, resolved.bookPageAnswered, why));
    if (!resolved.bookPageAnswered) {
      resolved.failure = "the book page: " + why;
    } else if (resolved.pageName.empty()) {
      resolved.failure = "the book page names no download page";
    }
    // The address is expanded even when no page name was found, so the download page is the
    // template with an empty page.
    resolved.downloadPage =
        ExpandTemplate(profile.downloadPageAddress, profile, {.page = resolved.pageName});
    // The abort flag is checked between the two fetches, so an abort during the first fetch stops
    // the second one from being made.
    if (Aborted(abort)) {
      why = TransferFailureWords(TransferFailure::kAborted);
    } else {
      resolved.link =
          FirstGroup(profile.downloadLinkPattern,
                     Page(resolved.downloadPage, abort, resolved.downloadPageAnswered, why));
    }
    if (!resolved.link.empty()) {
      resolved.failure.clear();
    } else if (resolved.failure.empty()) {
      resolved.failure = !resolved.downloadPageAnswered
                             ? "the download page: " + why
                             : std::string("the download page holds no download link");
    }
    // The site writes the name raw into the link, sometimes in other ASCII letter case.
    resolved.address =
        "http://" + TextReplaceAll(resolved.link, bookName, EncodedBookName(bookName),
                                   /*ignoreCase=*/true);
  } catch (const std::bad_alloc&) {
    resolved.link.clear();
    resolved.address = "http://";
    resolved.failure = kOutOfMemoryWords;
  }
  return resolved;
}

std::string ResolveDownloadAddress(const SiteProfile& profile, std::string_view pageAddress,
                                   std::string_view bookName) {
  // No abort flag is passed, so this resolution cannot be cancelled.
  return ResolveAddress(profile, pageAddress, bookName).address;
}
