// The demo site built the other way (alternateMarkup), read through the site profile in
// tests/data/alternate_site.ini exactly as a profile-driven tool would: its search path and
// body, its patterns run with RegexObject over the pages' texts, its address templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_profile.h"
#include "demo/demo_pages.h"
#include "demo/demo_site.h"
#include "tests/support/short_web_limits.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_find.h"
#include "text/url_encode.h"
#include "web/download_whole.h"
#include "web/fetch.h"
#include "web/web_settings.h"

namespace {

using Profile = std::map<std::string, std::string>;

// A value as the profile writes it: \r\n is CR LF, \" a double quote, other backslashes stay.
std::string Unescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // The profile writes a line break as four characters: backslash, r, backslash, n. Skipping
    // three more after the first turns `a\r\nb` (six characters) into "a", CR, LF, "b".
    if (value.substr(i, 4) == "\\r\\n") {
      out += "\r\n";
      i += 3;
    } else if (value.substr(i, 2) == "\\\"") {
      out += '"';
      i += 1;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The [Site] section of the profile, values unescaped and converted to texts (code page 936).
Profile ReadProfile() {
  // Binary mode keeps a CR at the end of each line, so it is stripped by hand below.
  std::ifstream file(NF_TEST_DATA_DIR "/alternate_site.ini", std::ios::binary);
  EXPECT_TRUE(file.good());
  Profile profile;
  std::string line;
  bool inSite = false;
  while (std::getline(file, line)) {
    // Without this, a CRLF file would leave a CR at the end of every key and value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Any other section header stops collection until "[Site]" comes again.
      inSite = line == "[Site]";
      continue;
    }
    // The split is at the first '=' only, so a value such as a form body may hold '=' itself.
    const size_t equals = line.find('=');
    if (inSite && equals != std::string::npos) {
      // Values become code page 936 text because the pages and keywords are compared in that code
      // page. A repeated key keeps its last value.
      profile[line.substr(0, equals)] = Utf8ToGbk(Unescaped(line.substr(equals + 1)));
    }
  }
  return profile;
}

// `text` with every {name} replaced by its value.
std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    // The names are replaced in map order, one pass each.
    text = TextReplaceAll(text, "{" + name + "}", value);
  }
  return text;
}

using Rows = std::vector<std::vector<std::string>>;

// One row per match, each holding the first `groups` submatches. Both match and group indices
// start at 1 here. The pattern is printed if Search reports false.
Rows Matches(std::string_view pattern, std::string_view page, int groups) {
  RegexObject regex;
  EXPECT_TRUE(regex.Search(pattern, page)) << pattern;
  Rows rows;
  for (int match = 1; match <= regex.MatchCount(); ++match) {
    std::vector<std::string> row;
    for (int group = 1; group <= groups; ++group) row.push_back(regex.SubmatchText(match, group));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string FirstGroup(std::string_view pattern, std::string_view page) {
  const Rows rows = Matches(pattern, page, 1);
  // An empty string when nothing matched; the tests compare against it directly.
  return rows.empty() ? "" : rows[0][0];
}

class AlternateSiteTest : public ::testing::Test {
 protected:
  // Runs once, before any test in the suite.
  static void SetUpTestSuite() { UseShortWebLimits(); }

  void SetUp() override {
    DemoSiteOptions options;
    options.alternateMarkup = true;
    // A 64 KiB generated book keeps the downloads below small.
    options.largeBookBytes = 64 * 1024;
    ASSERT_TRUE(site_.SetOptions(options));
    ASSERT_TRUE(site_.Start());
    // Expectations come from the running site's own catalogue, so they follow the options set
    // above.
    books_ = site_.Catalogue();
    profile_ = ReadProfile();
  }

  // The search as the profile says: its path, its body with the encoded keyword.
  std::string Search(const std::string& keywordGbk) {
    const std::string body =
        Filled(profile_.at("SearchBody"), {{"keyword", UrlEncode(keywordGbk, false, true)}});
    FetchParams params;
    params.method = 1;
    params.bodyText = body;
    // The profile holds only a path; the host comes from the running site.
    return FetchText(site_.Url(profile_.at("SearchPath")), params);
  }

  DemoSite site_;
  std::vector<DemoBook> books_;
  Profile profile_;
};

TEST_F(AlternateSiteTest, ProfileHasEveryKeyAndNoHosts) {
  for (const char* key :
       {"SearchPath", "SearchBody", "ResultPattern", "DatePattern", "ComputedAddress",
        "DownloadPagePattern", "DownloadPageAddress", "DownloadLinkPattern", "ProbeKeyword"}) {
    // operator[] inserts an empty value for a missing key, so a missing key and an empty value
    // both fail here.
    EXPECT_FALSE(profile_[key].empty()) << key;
  }
  // The hosts are supplied only when filling the templates, as file_host and novel_host.
  EXPECT_EQ(profile_.count("NovelHost") + profile_.count("FileHost"), 0u);
  EXPECT_EQ(profile_.at("SearchPath"), kAlternateSearchPath);
  EXPECT_EQ(profile_.at("ProbeKeyword"), "红楼");
}

TEST_F(AlternateSiteTest, ResultPatternFindsTheSixFactsOfEveryMatchingBook) {
  struct Case {
    std::string keyword;  // code page 936
    std::vector<std::string> names;
  };
  // "记" finds two books, in catalogue order. The upper-case ASCII keyword still finds the
  // mixed-case name, and a keyword that matches nothing gives no rows.
  for (const Case& c : std::vector<Case>{{"记", {"西游记", "老残游记"}},
                                         {"PEACH", {"Peach Blossom Spring"}},
                                         {"没有这本书", {}}}) {
    std::vector<std::string> names;
    for (const auto& row : Matches(profile_.at("ResultPattern"), Search(c.keyword), 6)) {
      names.push_back(row[kColumnName]);
    }
    EXPECT_EQ(names, c.names) << GbkToUtf8(c.keyword);
  }
  // An empty keyword lists every book, one row each, in catalogue order.
  const Rows rows = Matches(profile_.at("ResultPattern"), Search(""), 6);
  ASSERT_EQ(rows.size(), books_.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const DemoBook& book = books_[i];
    // The six columns: name, author, intro, book page address, size text, and date.
    EXPECT_EQ(rows[i], (std::vector<std::string>{
                           Utf8ToGbk(book.name), Utf8ToGbk(book.author), Utf8ToGbk(book.intro),
                           site_.Url("/book/" + book.pageId), DemoSizeText(book.size), book.date}));
    // DatePattern takes the year out of the date column.
    EXPECT_EQ(FirstGroup(profile_.at("DatePattern"), rows[i][kColumnDate]), DemoBookYear(book));
  }
  // The probe keyword must give at least one row, so a tool can check the profile against the live
  // site with it.
  EXPECT_FALSE(
      Matches(profile_.at("ResultPattern"), Search(profile_.at("ProbeKeyword")), 6).empty());
}

TEST_F(AlternateSiteTest, AddressesFromTheProfileReachEveryBook) {
  size_t reached = 0;
  for (const DemoBook& book : books_) {
    const std::string name = Utf8ToGbk(book.name);
    // Such a name cannot be typed as a search keyword in code page 936, so that book is skipped.
    if (GbkToUtf8(name) != book.name) continue;  // a name the text layer cannot hold
    ++reached;
    const Rows rows = Matches(profile_.at("ResultPattern"), Search(name), 6);
    // Searching for the whole name finds exactly one book.
    ASSERT_EQ(rows.size(), 1u) << book.name;
    const std::string year = FirstGroup(profile_.at("DatePattern"), rows[0][kColumnDate]);
    const std::string encoded = UrlEncode(name, false, true);
    const Bytes expected = DemoBookBytes(book);
    // Computed: the file server's address from the year and the name.
    std::string computed =
        Filled(profile_.at("ComputedAddress"),
               {{"file_host", site_.HostPort()}, {"year", year}, {"name", encoded}});
    DownloadStatus status;
    EXPECT_TRUE(DownloadWhole(computed, &status) == expected) << computed;
    // Resolved: book page, download page, the link with the name encoded.
    const std::string pageName =
        FirstGroup(profile_.at("DownloadPagePattern"), FetchText(rows[0][kColumnPageAddress]));
    const std::string downloadPage = Filled(profile_.at("DownloadPageAddress"),
                                            {{"novel_host", site_.HostPort()}, {"page", pageName}});
    const std::string link =
        FirstGroup(profile_.at("DownloadLinkPattern"), FetchText(downloadPage));
    // The link carries the raw code page 936 name in linkName's own spelling, which for one book
    // differs in letter case from its name.
    EXPECT_EQ(link, site_.HostPort() + "/files/" + year + "/" + Utf8ToGbk(book.linkName) + ".txt");
    // The link is matched with the searched name even where its letter case differs, which the
    // book whose linkName differs from its name needs, and the raw name is replaced by its
    // percent-encoded form.
    std::string resolved = "http://" + TextReplaceAll(link, name, encoded, true);
    EXPECT_TRUE(DownloadWhole(resolved, &status) == expected) << resolved;
    EXPECT_EQ(status.httpStatus, 200);
  }
  // Every book is reached except at most one whose name was skipped above.
  EXPECT_GE(reached, books_.size() - 1);
}

TEST_F(AlternateSiteTest, BuiltDifferentlyThroughout) {
  // The classic addresses are gone, and the classic patterns find nothing on these pages.
  FetchParams post;
  post.method = 1;
  // The classic form: the fixed prefix, the encoded keyword, then the fixed suffix.
  const std::string classicBody = std::string(kSearchBodyPrefix) + UrlEncode("梦", false, true) +
                                  std::string(kSearchBodySuffix);
  post.bodyText = classicBody;
  const DemoBook& book = books_.front();
  std::string rawHeaders;
  FetchParams get;
  // Each fetch fills rawHeaders with the response's status line and headers, which are checked
  // after every call.
  get.rawHeaders = &rawHeaders;
  for (const std::string& path :
       {"/txt/" + book.pageId + ".html", "/txt/" + book.downloadId + ".html",
        DemoBookFilePath(book, SiteMarkup::kClassic)}) {
    FetchBytes(site_.Url(path), get);
    // rfind at position 0 is a starts-with check on the status line.
    EXPECT_EQ(rawHeaders.rfind("HTTP/1.1 404", 0), 0u) << path;
  }
  // The classic pattern run on the classic search address with the classic body finds no rows.
  EXPECT_EQ(Matches(kResultPattern, FetchText(site_.Url(kSearchPath), post), 6).size(), 0u);
  EXPECT_EQ(Matches(kResultPattern, Search(""), 6).size(), 0u);
  EXPECT_EQ(FirstGroup(kDownloadPagePattern, FetchText(site_.Url("/book/" + book.pageId))), "");
  EXPECT_EQ(site_.SearchPostCount(), 1);  // the classic post is no search here
  // A form that is not the alternate one gets a page without results.
  post.bodyText = "q=%E6%A2%A6";
  EXPECT_EQ(
      Matches(profile_.at("ResultPattern"), FetchText(site_.Url("/search.php"), post), 6).size(),
      0u);
  // And back: the classic site does not know the alternate addresses.
  DemoSiteOptions options = site_.Options();
  options.alternateMarkup = false;
  ASSERT_TRUE(site_.SetOptions(options));
  for (const std::string& path : {"/book/" + book.pageId, "/get/" + book.downloadId + ".htm",
                                  DemoBookFilePath(book, SiteMarkup::kAlternate)}) {
    FetchBytes(site_.Url(path), get);
    EXPECT_EQ(rawHeaders.rfind("HTTP/1.1 404", 0), 0u) << path;
  }
}

TEST_F(AlternateSiteTest, PageSwitchesApplyToTheAlternatePagesToo) {
  DemoSiteOptions options = site_.Options();
  // A long intro and a padded, oversized page, both on the alternate pages.
  options.longIntroBytes = 100'000;
  options.oversizePageBytes = 400'000;
  ASSERT_TRUE(site_.SetOptions(options));
  const std::string page = Search("");
  const Rows rows = Matches(profile_.at("ResultPattern"), page, 6);
  ASSERT_EQ(rows.size(), books_.size());
  // The middle row carries the long intro, while the first row keeps its normal one.
  EXPECT_GT(rows[books_.size() / 2][kColumnIntro].size(), 60'000u);
  EXPECT_EQ(rows[0][kColumnIntro], Utf8ToGbk(books_[0].intro));
  // The padding comment sits between the navigation and the list of books.
  EXPECT_LT(page.find("</nav>"), page.find("<!--"));
  EXPECT_LT(page.find("-->"), page.find("<ul class=\"books\">"));
}

}  // namespace
