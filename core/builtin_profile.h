#pragma once
// The built-in site profile: the site the tool was made for, as SiteProfile's defaults. Kept
// apart so the demo site, the tests, the fuzzers and the benchmarks can build its pages and cut
// them without the rest of the core. Texts are GB18030; the Chinese words are escaped bytes so
// this header also builds with clang.

#include <string_view>

// Search form: POST to this path on the novel site with this body, {keyword} being the
// keyword's UTF-8 bytes percent-encoded (the value of Submit22 is "搜索" in UTF-8).
inline constexpr std::string_view kSearchPath = "/e/search/index.php";
inline constexpr std::string_view kSearchBody =
    "classid=0&show=title&keyboard={keyword}&Submit22=%E6%90%9C%E7%B4%A2";

// The fixed pieces of those templates, for the demo site that answers them.
inline constexpr std::string_view kSearchBodyPrefix = "classid=0&show=title&keyboard=";
inline constexpr std::string_view kSearchBodySuffix = "&Submit22=%E6%90%9C%E7%B4%A2";
inline constexpr std::string_view kFileServerPath = "/d/file/p/txt/";

// One search result; groups: 1 name, 2 author, 3 introduction, 4 book page address,
// 5 size, 6 date. Each \r\n is followed by eight spaces. "[<a href=/txt/Young/>[\s\S]" is a
// character class that holds \s and \S, so "*?" after it skips to the next "&nbsp;".
// \xD7\xF7\xD5\xDF\xA3\xBA is "作者：", \xC8\xD5\xC6\xDA\xA3\xBA is "日期：".
inline constexpr std::string_view kResultPattern =
    "<div class=\"searchTopic\">[\\s\\S]*?<a href=\"[\\s\\S]*?\" class=\"searchtitle\" "
    "target=\"_blank\">([\\s\\S]*?)</a>&nbsp;&nbsp;\xD7\xF7\xD5\xDF\xA3\xBA([\\s\\S]*?)</div>"
    "\r\n        <div class=\"searchIntro\">([\\s\\S]*?)</div>\r\n        <div "
    "class=\"searchInfo\"><a href=\"[\\s\\S]*?\" class=\"g\">([\\s\\S]*?)</a> - "
    "[<a href=/txt/Young/>[\\s\\S]*?&nbsp;([\\s\\S]*?)&nbsp;\xC8\xD5\xC6\xDA\xA3\xBA<span "
    "class=\"oldDate\">([\\s\\S]*?)</span></div>";

// Result row columns (0-based) as kResultPattern's groups 1 to 6 fill them.
inline constexpr int kColumnName = 0;
inline constexpr int kColumnAuthor = 1;
inline constexpr int kColumnIntro = 2;
inline constexpr int kColumnPageAddress = 3;
inline constexpr int kColumnSize = 4;
inline constexpr int kColumnDate = 5;
inline constexpr int kResultColumns = 6;

// Group 1: the year of a date written year-month-day.
inline constexpr std::string_view kDatePattern = "([\\s\\S]*?)-[\\s\\S]*?-[\\s\\S]*?";

// Mode (2): the file server's address of a book.
inline constexpr std::string_view kComputedAddress =
    "http://{file_host}/d/file/p/txt/{year}/{name}.txt";

// On a book page, group 1: the name of its download page under /txt/.
inline constexpr std::string_view kDownloadPagePattern =
    "<li class=\"downAddress_li\"><a href=\"/txt/([\\s\\S]*?).html\"";
inline constexpr std::string_view kDownloadPageAddress = "http://{novel_host}/txt/{page}.html";

// On a download page, group 1: the download link without its "http://".
inline constexpr std::string_view kDownloadLinkPattern =
    "<img src=\"/skin/css/icons/bookdown.png\" height=\"18\" width=\"18\" align=\"absmiddle\" "
    "/><a href=\"http://([\\s\\S]*?)\" class=\"strong green\"";

// What check-site searches for: "西游".
inline constexpr std::string_view kProbeKeyword = "\xCE\xF7\xD3\xCE";
