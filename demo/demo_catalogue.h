#pragma once
// The books the demo site lists and serves. Names, authors and introductions are UTF-8, as
// the site prints them; a book's file is GB18030 text with CR LF line ends (the same bytes as
// code page 936 wherever that code page holds the character), its chapters starting at
// heading lines of their own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_site_options.h"
#include "demo/site_markup.h"
#include "text/bytes.h"

struct DemoBook {
  std::string name;      // as the search results print it
  std::string linkName;  // as the download link spells it (for one book other ASCII case)
  std::string author;
  std::string intro;
  std::string date;                   // year-month-day
  std::string pageId;                 // book page: /txt/<pageId>.html
  std::string downloadId;             // its download page: /txt/<downloadId>.html
  std::uint64_t size = 0;             // bytes the file server sends
  std::string content;                // those bytes, except for the generated book
  bool generated = false;             // the long book, produced on the fly
  std::vector<std::string> headings;  // chapter heading lines, UTF-8 (see DemoChapterHeadings)
};

// The catalogue of a site with these options: about a dozen books (one ASCII-named, one with
// characters code page 936 cannot hold in its name and text, one generated of
// options.largeBookBytes), then the hostile-named books when options.hostileNames is on:
// names like paths, and names and book page ids holding terminal escape sequences and C1
// controls.
std::vector<DemoBook> DemoCatalogue(const DemoSiteOptions& options = {});

// The year of the book's date: the text before its first "-".
std::string DemoBookYear(const DemoBook& book);

// The file server's path of the book: /d/file/p/txt/<year>/<UTF-8 name percent-encoded>.txt
// (alternate: /files/<year>/<...>.txt).
std::string DemoBookFilePath(const DemoBook& book, SiteMarkup markup = SiteMarkup::kClassic);

// The size as the search results print it, e.g. "1.25 KB" or "20.00 MB".
std::string DemoSizeText(std::uint64_t bytes);

// Every byte of the book's file.
Bytes DemoBookBytes(const DemoBook& book);

// The chapter heading lines of the book's file, in order, UTF-8, without their line ends: what
// a converter that cuts the book into chapters should find. Hostile-named books have none.
std::vector<std::string> DemoChapterHeadings(const DemoBook& book);

// N of every heading "第N章" or "第N回" (N in Arabic or Chinese numerals), in the order of the
// headings; the unnumbered ones (序章, 楔子, 引子, 尾声, 后记, 番外, ...) are left out. One book
// has a number skipped and one written twice.
std::vector<int> DemoChapterNumbers(const DemoBook& book);

// Bytes [offset, offset + length) of the book's file appended to `out`, cut at its end.
void AppendDemoBookBytes(const DemoBook& book, std::uint64_t offset, std::size_t length,
                         std::string& out);
