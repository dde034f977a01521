/*
 * Runs a site profile's whole chain once for one keyword: search, cut result rows, the computed
 * file address, then book page, download page and file from the first row. Each link becomes a
 * SiteCheckStep whose detail starts with the address or count it is about. A link whose input
 * failed is recorded as "not checked" rather than tried. Every path records the same six step
 * names in the same order, and the check passes only when all six pass.
 */
#include "core/check_site.h"

#include "core/book_address.h"
#include "core/result_rows.h"
#include "core/save_book.h"
#include "text/regex_object.h"
#include "web/download_whole.h"

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Adds "s" to every count but one: Plural(1, "row") is "1 row", Plural(0, "byte") is "0 bytes".
std::string Plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// Whether `address` serves a book's text: a 2xx answer that is not empty and not a web page.
SiteCheckStep ServesText(std::string name, std::string address) {
  // The detail opens with "address: " and one branch appends the reason. The tests run in order,
  // so a failed transfer is reported before the HTTP status, and an empty body before the web-page
  // test.
  SiteCheckStep step{std::move(name), false, address + ": "};
  DownloadStatus status;
  const Bytes bytes = DownloadWhole(address, &status);
  if (status.transferFailed) {
    step.detail += status.error;
  } else if (status.httpStatus < 200 || status.httpStatus > 299) {
    step.detail += "HTTP " + std::to_string(status.httpStatus);
  } else if (bytes.empty()) {
    step.detail += "nothing was received";
  } else if (IsWebPage(BytesView(bytes))) {
    step.detail += "the server sent a web page, not the book's text";
  } else {
    step.ok = true;
    step.detail += "serves " + Plural(bytes.size(), "byte") + " of text";
  }
  return step;
}

SiteCheckStep NotChecked(std::string name, std::string_view why) {
  return {std::move(name), false, "not checked: " + std::string(why)};
}

}  // namespace

SiteCheck CheckSite(const SiteProfile& profile, std::string_view keyword,
                    const SearchTiming& timing, int attempts) {
  SiteCheck check;
  std::vector<SiteCheckStep>& steps = check.steps;

  SearchPage slot;
  SearchLoop search(slot, profile, timing, attempts);
  const std::string keywordText(keyword);
  // The lambda returns a copy of the keyword held in this frame.
  const SearchOutcome outcome = search.Run([&keywordText] { return keywordText; });
  // Used only in the step texts.
  const std::string address = SearchAddress(profile, keyword);
  if (outcome.page.empty()) {
    steps.push_back({"search", false,
                     address + ": no answer after " + Plural(outcome.attempts, "attempt") +
                         (outcome.lastFailure.empty() ? "" : " (" + outcome.lastFailure + ")")});
  } else {
    steps.push_back({"search", true,
                     address + " answered " + Quoted(keyword) + " with " +
                         Plural(outcome.page.size(), "byte") + " after " +
                         Plural(outcome.attempts, "attempt")});
  }

  RegexObject regex;
  // Rows are cut only from a non-empty answer; otherwise the list stays empty and every later step
  // is marked not checked.
  const std::vector<ResultRow> rows =
      outcome.page.empty() ? std::vector<ResultRow>()
                           : CutResultRows(regex, profile.resultPattern, outcome.page);
  if (outcome.page.empty()) {
    steps.push_back(NotChecked("rows", "the search brought no answer"));
  } else if (rows.empty()) {
    steps.push_back({"rows", false, "the result pattern found no row in the answer"});
  } else {
    steps.push_back({"rows", true,
                     Plural(rows.size(), "row") + "; the first is " + Quoted(rows[0][kColumnName]) +
                         ", dated " + Quoted(rows[0][kColumnDate])});
  }

  if (rows.empty()) {
    // These four steps are still recorded, so the step list keeps its six names even when the
    // search fails.
    for (const char* name : {"computed", "book-page", "download-page", "file"}) {
      steps.push_back(NotChecked(name, "no result row"));
    }
  } else {
    const ResultRow& row = rows[0];
    const std::string name = row[kColumnName];
    RegexObject yearRegex;
    // Needs only the name and date columns and its own RegexObject, so this step runs whatever
    // happens on the book-page path below.
    const std::string computed = ComputedAddress(yearRegex, profile, name, row[kColumnDate]);
    steps.push_back(ServesText("computed", computed));

    const std::string pageAddress = row[kColumnPageAddress];
    const ResolvedAddress resolved = ResolveAddress(profile, pageAddress, name);
    if (!resolved.bookPageAnswered) {
      steps.push_back({"book-page", false, pageAddress + ": no answer"});
    } else if (resolved.pageName.empty()) {
      steps.push_back(
          {"book-page", false, pageAddress + ": the download-page pattern found nothing"});
    } else {
      steps.push_back({"book-page", true,
                       pageAddress + " links the download page " + Quoted(resolved.pageName)});
    }
    // The book-page step has already said why there is no page name; the two steps that need it
    // are marked not checked.
    if (resolved.pageName.empty()) {
      steps.push_back(NotChecked("download-page", "no download page"));
      steps.push_back(NotChecked("file", "no download page"));
    } else {
      if (!resolved.downloadPageAnswered) {
        steps.push_back({"download-page", false, resolved.downloadPage + ": no answer"});
      } else if (resolved.link.empty()) {
        steps.push_back({"download-page", false,
                         resolved.downloadPage + ": the download-link pattern found nothing"});
      } else {
        steps.push_back({"download-page", true,
                         resolved.downloadPage + " holds the link " + Quoted(resolved.link)});
      }
      if (resolved.link.empty()) {
        steps.push_back(NotChecked("file", "no download link"));
      } else {
        steps.push_back(ServesText("file", resolved.address));
      }
    }
  }

  // A "not checked" step has ok false, so it fails the whole check too.
  check.ok = true;
  for (const SiteCheckStep& step : steps) check.ok = check.ok && step.ok;
  return check;
}
