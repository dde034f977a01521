// Plain UTF-8 literals: these pages are what the site sends, in UTF-8.
#include "demo/demo_pages.h"

#include <algorithm>

#include "core/builtin_profile.h"

namespace {

constexpr std::string_view kBlockBreak = "\r\n        ";   // what the result pattern expects
constexpr std::string_view kNotUtf8 = "\xFF\xFE\xE6\x90";  // stray bytes, then a cut-off sequence

// Folds only ASCII A to Z; every other byte, including each byte of a multi-byte character, must
// match exactly.
bool SameLetter(char a, char b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

// Position of `needle` in UTF-8 `text` from `from`, ASCII letter case ignored; UTF-8 never
// starts a character inside another, so a byte-wise match is a match of whole characters.
size_t FindFolded(std::string_view text, std::string_view needle, size_t from) {
  // `from` must not pass text.size(); an empty needle matches at `from` itself.
  auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                        needle.begin(), needle.end(), SameLetter);
  return at == text.end() ? std::string_view::npos : static_cast<size_t>(at - text.begin());
}

// An empty keyword holds in every name, so an empty search lists the whole catalogue.
bool NameHolds(std::string_view name, std::string_view keyword) {
  return keyword.empty() || FindFolded(name, keyword, 0) != std::string_view::npos;
}

// The title as the site prints it: every occurrence of the keyword wrapped in <em></em>.
void AppendHighlighted(PageStream& out, std::string_view name, std::string_view keyword) {
  size_t from = 0;
  // The empty-keyword guard is needed because an empty needle would match at `from` forever
  // without advancing. Example: name "AbcAB" and keyword "ab" give "<em>Ab</em>c<em>AB</em>", each
  // match keeping the name's own letter case.
  for (size_t at; !keyword.empty() && (at = FindFolded(name, keyword, from)) != name.npos;) {
    out.Append(name.substr(from, at - from)).Append("<em>");
    out.Append(name.substr(at, keyword.size())).Append("</em>");
    from = at + keyword.size();
  }
  out.Append(name.substr(from));
}

// Replaces each of & < > and the double quote with its entity and copies every other byte, so
// multi-byte UTF-8 characters pass through whole.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The header ends with the navigation; padding goes after it, before the content.
void AppendHeader(PageStream& out, std::string_view title, SiteMarkup markup) {
  // The two markups differ in more than names: the alternate header ends lines with LF and the
  // classic one with CR LF, matching their footers and result blocks.
  if (markup == SiteMarkup::kAlternate) {
    out.Append("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>")
        .Append(title)
        .Append(
            " · 书海演示站</title>\n</head>\n<body>\n<header class=\"top\"><a class=\"home\" "
            "href=\"/\">书海演示站</a>\n<form action=\"/search.php\" method=\"post\"><input "
            "type=\"search\" name=\"q\"><input type=\"hidden\" name=\"kind\" value=\"book\">"
            "<button type=\"submit\">找书</button></form></header>\n<nav class=\"menu\"><a "
            "href=\"/\">首页</a> | <a href=\"/sort/1/\">古典</a> | <a href=\"/top/\">排行</a>"
            "</nav>\n");
  } else {
    out.Append("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>")
        .Append(title)
        .Append(
            " - 演示书站</title>\r\n<link rel=\"stylesheet\" href=\"/skin/css/style.css\">\r\n"
            "</head>\r\n<body>\r\n<div class=\"header\"><a href=\"/\" "
            "class=\"logo\">演示书站</a>\r\n"
            "<form action=\"/e/search/index.php\" method=\"post\"><input type=\"hidden\" "
            "name=\"classid\" value=\"0\"><input type=\"hidden\" name=\"show\" value=\"title\">"
            "<input type=\"text\" name=\"keyboard\"><input type=\"submit\" name=\"Submit22\" "
            "value=\"搜索\"></form></div>\r\n<div class=\"nav\"><a href=\"/\">首页</a> "
            "<a href=\"/txt/gudian/\">古典名著</a> <a href=\"/txt/Young/\">青春文学</a> "
            "<a href=\"/txt/paihang/\">排行榜</a></div>\r\n");
  }
  out.MarkPaddingPoint();
}

void AppendFooter(PageStream& out, SiteMarkup markup) {
  if (markup == SiteMarkup::kAlternate) {
    out.Append(
        "<footer>书海演示站：测试用的书站，不代表任何真实网站。</footer>\n</body>\n</html>\n");
  } else {
    out.Append(
        "<div class=\"footer\">演示书站 · 本站书目与正文均为测试而写，不代表任何真实网站。</div>"
        "\r\n</body>\r\n</html>\r\n");
  }
}

// Builds header, content and footer in that order; the content is appended as given, so callers
// pass it already in the markup's line-end style.
PageStream Page(std::string_view title, std::string_view content, SiteMarkup markup) {
  PageStream page;
  AppendHeader(page, title, markup);
  page.Append(content);
  AppendFooter(page, markup);
  return page;
}

// Example: page id "1001" gives "/txt/1001.html" in the classic markup, while the alternate path
// is kAlternateBookPath followed by the id with no suffix.
std::string BookPagePath(const DemoBook& book, SiteMarkup markup) {
  return markup == SiteMarkup::kAlternate ? std::string(kAlternateBookPath) + book.pageId
                                          : "/txt/" + book.pageId + ".html";
}

// A nonzero longIntroBytes replaces the book's own intro with that many filler bytes rather than
// adding to it.
void AppendIntro(PageStream& out, const DemoBook& book, std::uint64_t longIntroBytes) {
  if (longIntroBytes > 0) {
    out.AppendFiller(PageStream::Filler::kIntro, longIntroBytes);
  } else {
    out.Append(book.intro);
  }
}

// Every block of the row begins with kBlockBreak, the spacing the result pattern expects; the
// title link and the shown address both use the same book page path.
void AppendClassicResult(PageStream& out, const DemoBook& book, std::string_view keyword,
                         const SearchPageOptions& page, std::uint64_t longIntroBytes) {
  const std::string pagePath = BookPagePath(book, SiteMarkup::kClassic);
  out.Append(kBlockBreak).Append("<div class=\"searchTopic\"><a href=\"").Append(pagePath);
  out.Append("\" class=\"searchtitle\" target=\"_blank\">");
  AppendHighlighted(out, book.name, keyword);
  out.Append("</a>&nbsp;&nbsp;作者：").Append(book.author).Append("</div>");
  out.Append(kBlockBreak).Append("<div class=\"searchIntro\">");
  AppendIntro(out, book, longIntroBytes);
  // The stray bytes go inside the intro's div, after the intro text.
  if (page.invalidUtf8) out.Append(kNotUtf8);
  out.Append("</div>").Append(kBlockBreak).Append("<div class=\"searchInfo\"><a href=\"");
  out.Append(pagePath).Append("\" class=\"g\">http://").Append(page.siteHost).Append(pagePath);
  out.Append("</a> - [<a href=/txt/gudian/>古典名著</a>]&nbsp;").Append(DemoSizeText(book.size));
  out.Append("&nbsp;日期：<span class=\"oldDate\">").Append(book.date).Append("</span></div>");
}

// Unlike the classic row, the name is not highlighted, and the page link is the absolute address,
// used both as its href and as its text.
void AppendAlternateResult(PageStream& out, const DemoBook& book, const SearchPageOptions& page,
                           std::uint64_t longIntroBytes) {
  const std::string pagePath = BookPagePath(book, SiteMarkup::kAlternate);
  const std::string address = "http://" + page.siteHost + pagePath;
  out.Append("<li class=\"book\"><a href=\"").Append(pagePath).Append("\">").Append(book.name);
  out.Append("</a><span class=\"by\">").Append(book.author).Append("</span><span class=\"size\">");
  out.Append(DemoSizeText(book.size)).Append("</span><span class=\"date\">").Append(book.date);
  out.Append("</span><p class=\"blurb\">");
  AppendIntro(out, book, longIntroBytes);
  if (page.invalidUtf8) out.Append(kNotUtf8);
  out.Append("</p><a class=\"page\" href=\"").Append(address).Append("\">").Append(address);
  out.Append("</a></li>\n");
}

// The books the page lists: the matching ones, or exactly resultCount rows taking every
// book in turn.
std::vector<const DemoBook*> ListedBooks(std::string_view keyword,
                                         const std::vector<DemoBook>& catalogue, int resultCount) {
  std::vector<const DemoBook*> listed;
  if (resultCount >= 0) {
    // A non-negative resultCount ignores the keyword and cycles through the catalogue, capped at
    // kMaxSearchResults. Example with 12 books and a cap of at least 30: a count of 30 lists books
    // 0 to 11, 0 to 11, then 0 to 5. The empty-catalogue test keeps the modulo from dividing by
    // zero.
    for (int i = 0; i < std::min(resultCount, kMaxSearchResults) && !catalogue.empty(); ++i) {
      listed.push_back(&catalogue[static_cast<size_t>(i) % catalogue.size()]);
    }
    return listed;
  }
  // A negative resultCount filters by keyword, keeping catalogue order.
  for (const DemoBook& book : catalogue) {
    if (NameHolds(book.name, keyword)) listed.push_back(&book);
  }
  return listed;
}

}  // namespace

PageStream SearchPageStream(std::string_view keywordUtf8, const std::vector<DemoBook>& catalogue,
                            const SearchPageOptions& page) {
  const std::vector<const DemoBook*> listed = ListedBooks(keywordUtf8, catalogue, page.resultCount);
  // The middle row gets the long intro: 5 rows put it at index 2, 4 rows at index 2 as well; with
  // no rows no row takes it.
  const size_t longRow = listed.size() / 2;
  const bool alternate = page.markup == SiteMarkup::kAlternate;
  PageStream out;
  AppendHeader(out, "搜索结果", page.markup);
  const std::string count = std::to_string(listed.size());
  if (alternate) {
    // Only the keyword passes through EscapeHtml in this heading; a keyword "<b>" shows as
    // "&lt;b&gt;".
    out.Append("<main>\n<h1>搜索“").Append(EscapeHtml(keywordUtf8)).Append("”：找到 ");
    out.Append(count).Append(" 本</h1>");
  } else {
    out.Append("<div class=\"searchResult\">\r\n<h2>搜索“").Append(EscapeHtml(keywordUtf8));
    out.Append("”共找到 ").Append(count).Append(" 本书</h2>");
  }
  // With invalidUtf8 set, the stray bytes follow the heading here and each row's intro as well.
  if (page.invalidUtf8) out.Append(kNotUtf8);
  out.Append(alternate ? "\n<ul class=\"books\">\n" : "\r\n<div class=\"searchList\">");
  for (size_t i = 0; i < listed.size(); ++i) {
    // Only row longRow passes a nonzero length; all others print their own intro.
    const std::uint64_t longIntro = i == longRow ? page.longIntroBytes : 0;
    alternate ? AppendAlternateResult(out, *listed[i], page, longIntro)
              : AppendClassicResult(out, *listed[i], keywordUtf8, page, longIntro);
  }
  // With no rows, each markup prints a message row instead and still closes the elements it
  // opened.
  if (alternate) {
    if (listed.empty()) out.Append("<li class=\"none\">没有找到，换个词试试。</li>\n");
    out.Append("</ul>\n</main>\n");
  } else {
    if (listed.empty()) {
      out.Append(kBlockBreak).Append("<p>没有找到相关的书，请换个关键字试试。</p>");
    }
    out.Append("\r\n</div>\r\n</div>\r\n");
  }
  AppendFooter(out, page.markup);
  return out;
}

std::string MakeSearchPage(std::string_view keywordUtf8, const std::vector<DemoBook>& catalogue,
                           const SearchPageOptions& page) {
  return SearchPageStream(keywordUtf8, catalogue, page).Whole();
}

std::string MakeSearchPage(std::string_view keywordUtf8, int resultCount) {
  // Built once, on first call, with default site options; C++ guarantees that initialisation
  // happens once even when threads race to it. Only resultCount differs from the default
  // SearchPageOptions.
  static const std::vector<DemoBook> catalogue = DemoCatalogue();
  SearchPageOptions page;
  page.resultCount = resultCount;
  return MakeSearchPage(keywordUtf8, catalogue, page);
}

PageStream SearchErrorPageStream(SiteMarkup markup) {
  // Both variants share the title "出错了" and differ only in wrapper and wording.
  return markup == SiteMarkup::kAlternate
             ? Page("出错了",
                    "<main>\n<p class=\"error\">搜索请求不完整，请重新搜索。</p>\n</main>\n",
                    markup)
             : Page("出错了",
                    "<div class=\"msg\">搜索请求不完整，请从页面上的搜索框重新提交。</div>\r\n",
                    markup);
}

std::string MakeSearchErrorPage(SiteMarkup markup) { return SearchErrorPageStream(markup).Whole(); }

// The content is assembled as one string and wrapped by Page; the download link goes to
// "/txt/<downloadId>.html" (e.g. "/txt/down1001.html" for page 1001, since DemoCatalogue prefixes
// "down"), or to kAlternateDownloadPath, the id and kAlternateDownloadSuffix in the alternate
// markup.
PageStream BookPageStream(const DemoBook& book, SiteMarkup markup) {
  std::string content;
  if (markup == SiteMarkup::kAlternate) {
    content = "<main>\n<article class=\"detail\">\n<h1>" + book.name + "</h1>\n<p class=\"meta\">" +
              book.author + " 著 · " + DemoSizeText(book.size) + " · " + book.date +
              "</p>\n<p class=\"blurb\">" + book.intro +
              "</p>\n<p class=\"actions\"><a class=\"get\" href=\"" +
              std::string(kAlternateDownloadPath) + book.downloadId +
              std::string(kAlternateDownloadSuffix) +
              "\" rel=\"nofollow\">下载全本TXT</a></p>\n</article>\n</main>\n";
  } else {
    content = "<div class=\"bookInfo\">\r\n<h1>" + book.name + "</h1>\r\n<p>作者：" + book.author +
              "</p>\r\n<p class=\"intro\">" + book.intro + "</p>\r\n<p>大小：" +
              DemoSizeText(book.size) + "　日期：" + book.date +
              "</p>\r\n</div>\r\n<ul class=\"downAddress\">\r\n"
              "<li class=\"downAddress_li\"><a href=\"/txt/" +
              book.downloadId + ".html\" title=\"TXT下载\">TXT下载</a></li>\r\n</ul>\r\n";
  }
  return Page(book.name, content, markup);
}

std::string MakeBookPage(const DemoBook& book, SiteMarkup markup) {
  return BookPageStream(book, markup).Whole();
}

PageStream DownloadPageStream(const DemoBook& book, std::string_view fileHost, SiteMarkup markup) {
  // The file link spells the book by linkName, inserted without percent-encoding, under the year
  // taken by DemoBookYear; for a date "2021-12-12" the link ends in "/2021/<linkName>.txt" after
  // the markup's file path.
  const std::string link = "http://" + std::string(fileHost) +
                           (markup == SiteMarkup::kAlternate ? std::string(kAlternateFilePath)
                                                             : std::string(kFileServerPath)) +
                           DemoBookYear(book) + "/" + book.linkName + ".txt";
  std::string content;
  if (markup == SiteMarkup::kAlternate) {
    content = "<main>\n<section class=\"download\">\n<h1>" + book.name +
              "</h1>\n<p>全本TXT，右键另存为：</p>\n<p><a id=\"txt\" rel=\"nofollow\" href=\"" +
              link + "\">" + book.name + ".txt</a></p>\n</section>\n</main>\n";
  } else {
    content = "<div class=\"downInfo\">\r\n<h1>" + book.name +
              " TXT下载</h1>\r\n<p><img src=\"/skin/css/icons/bookdown.png\" height=\"18\" "
              "width=\"18\" align=\"absmiddle\" /><a href=\"" +
              link + "\" class=\"strong green\">点击下载</a></p>\r\n</div>\r\n";
  }
  return Page(book.name + " TXT下载", content, markup);
}

std::string MakeDownloadPage(const DemoBook& book, std::string_view fileHost, SiteMarkup markup) {
  return DownloadPageStream(book, fileHost, markup).Whole();
}

PageStream StatusPageStream(int status, SiteMarkup markup) {
  // Only 404 is special; any other status is titled as a server error, e.g. 503 gives "503 Server
  // Error" with the same wording as 500.
  const bool notFound = status == 404;
  const std::string title = notFound ? "404 Not Found" : std::to_string(status) + " Server Error";
  const std::string words = notFound ? "没有找到这个页面。" : "服务器出了点问题，请稍后再试。";
  return markup == SiteMarkup::kAlternate
             ? Page(title, "<main>\n<p class=\"error\">" + title + "：" + words + "</p>\n</main>\n",
                    markup)
             : Page(title,
                    "<div class=\"msg\"><h1>" + title + "</h1><p>" + words + "</p></div>\r\n",
                    markup);
}

std::string MakeStatusPage(int status, SiteMarkup markup) {
  return StatusPageStream(status, markup).Whole();
}

std::string MakeMissingFilePage(int variant) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Each opening is one WebPageCheck judges a web page: a plain upper-case doctype, a BOM and
  // lower-case doctype, or a BOM, white space and mixed-case doctype.
  std::string page;
  // Normalises any variant, negative ones included, into [0, kMissingFilePageVariants): with 3
  // variants, -1 gives (-1 % 3 + 3) % 3 = 2, the default case.
  switch (((variant % kMissingFilePageVariants) + kMissingFilePageVariants) %
          kMissingFilePageVariants) {
    case 0:
      page = "<!DOCTYPE html>\r\n";
      break;
    case 1:
      page = std::string(kBom) + "<!doctype html>\n";
      break;
    default:
      page = std::string(kBom) + " \r\n\t <!DocType HTML>\r\n";
  }
  return page +
         "<html><head><meta charset=\"utf-8\"><title>404 Not Found</title></head>\r\n<body><h1>"
         "Not Found</h1><p>文件不存在或已被删除。</p></body></html>\r\n";
}
