// The demo site in-process, read the way the tool reads the real site: FetchText, the site
// patterns and RegexObject, DownloadWhole for the files.
#include "demo/demo_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/builtin_profile.h"
#include "tests/support/short_web_limits.h"
#include "tests/support/socket_io.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_find.h"
#include "text/url_encode.h"
#include "web/download_whole.h"
#include "web/fetch.h"
#include "web/web_settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<std::string>>;

// "南汉刘䶮传" in UTF-8: "䶮" has no code page 936 form, so it cannot be a literal here.
constexpr const char* kUnholdableName =
    "\xE5\x8D\x97\xE6\xB1\x89\xE5\x88\x98\xE4\xB6\xAE\xE4\xBC\xA0";

// Convert between the UTF-8 the catalogue holds and the code page 936 text that FetchText and the
// page patterns use. A name with no code page 936 form does not come back unchanged, and the
// download test relies on that to skip it.
std::string Gbk(const std::string& utf8) { return Utf8ToGbk(utf8); }
std::string Utf8(std::string_view gbk) { return GbkToUtf8(gbk); }

// Whole milliseconds on the steady clock. The delay and rate tests use this as a lower bound,
// minus a small slack.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The search form body the tool sends for a keyword (a code page 936 text).
std::string SearchBody(std::string_view keyword) {
  // The keyword is percent-encoded with UrlEncode(keyword, false, true) and placed between the
  // fixed prefix and suffix. An empty keyword therefore gives just prefix plus suffix, which the
  // search test expects to list every book.
  return std::string(kSearchBodyPrefix) + UrlEncode(keyword, false, true) +
         std::string(kSearchBodySuffix);
}

// Sends method 1 with a body to the search path, which the site counts as a search post. This
// version returns raw bytes, for tests that look at padding, NUL, 0xFF or control bytes before any
// text conversion.
Bytes PostBytes(const DemoSite& site, std::string_view body) {
  FetchParams params;
  params.method = 1;
  params.bodyText = body;
  return FetchBytes(site.Url(kSearchPath), params);
}

// The same post through FetchText, giving the text that ResultRows and the page patterns read.
std::string Post(const DemoSite& site, std::string_view body) {
  FetchParams params;
  params.method = 1;
  params.bodyText = body;
  return FetchText(site.Url(kSearchPath), params);
}

// The <em> tags are removed first because the site wraps the keyword inside the name
// ("红<em>楼</em>梦"), which would otherwise split the name group. Each regex match then becomes one
// row of kResultColumns groups, with match and group numbers both counted from 1.
Rows ResultRows(std::string page) {
  page = TextReplaceAll(TextReplaceAll(page, "<em>", ""), "</em>", "");
  RegexObject regex;
  regex.Search(kResultPattern, page);
  Rows rows;
  for (int match = 1; match <= regex.MatchCount(); ++match) {
    std::vector<std::string> row;
    for (int group = 1; group <= kResultColumns; ++group) {
      row.push_back(regex.SubmatchText(match, group));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Returns group 1 of the first match, for pages that hold one value the test needs.
std::string FirstGroup(std::string_view pattern, std::string_view page) {
  RegexObject regex;
  regex.Search(pattern, page);
  return regex.SubmatchText(1, 1);
}

// The two page reads of the tool's address resolution: book page, then download page; the
// link as the page writes it, without "http://".
std::string DownloadLink(const DemoSite& site, const std::string& pageAddress) {
  // The first read takes the download page name from the book page. The second reads
  // /txt/<name>.html and returns the link group from it.
  const std::string pageName = FirstGroup(kDownloadPagePattern, FetchText(pageAddress));
  return FirstGroup(kDownloadLinkPattern, FetchText(site.Url("/txt/" + pageName + ".html")));
}

// The default progress callback is empty; tests that count or follow progress pass their own.
Bytes Download(std::string address, DownloadStatus* status, const DownloadProgress& progress = {}) {
  return DownloadWhole(address, status, progress);
}

// Compares against book.name, which is UTF-8, so callers holding code page 936 names convert first
// (see Book in the fixture).
const DemoBook& BookNamed(const std::vector<DemoBook>& books, const std::string& nameUtf8) {
  auto found = std::find_if(books.begin(), books.end(),
                            [&](const DemoBook& book) { return book.name == nameUtf8; });
  EXPECT_NE(found, books.end());
  return *found;
}

// Every fixture site starts from these options. Only the generated book's size differs from the
// defaults.
DemoSiteOptions SmallSite() {
  DemoSiteOptions options;
  options.largeBookBytes = 256 * 1024;  // big enough to stream in many chunks, quick to check
  return options;
}

class DemoSiteTest : public ::testing::Test {
 protected:
  // Shortened limits are set once for the whole suite, before any test. Stalls, redirect loops and
  // refusals below then fail quickly instead of waiting out the normal limits.
  static void SetUpTestSuite() { UseShortWebLimits(5); }

  // Each test gets a freshly started site. books_ is read after Start so it matches the running
  // options.
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    books_ = site_.Catalogue();
  }

  // Options are read, changed and applied as a whole. The catalogue is then read again, because
  // largeBookBytes and hostileNames change the book list or sizes the tests look up.
  void Reconfigure(const std::function<void(DemoSiteOptions&)>& change) {
    DemoSiteOptions options = site_.Options();
    change(options);
    ASSERT_TRUE(site_.SetOptions(options));
    books_ = site_.Catalogue();
  }

  // Takes a name as the source literals hold it (code page 936) and finds the book by its UTF-8
  // form.
  const DemoBook& Book(const std::string& nameGbk) { return BookNamed(books_, Utf8(nameGbk)); }

  // Constructed with SmallSite options; SetUp starts it.
  DemoSite site_{SmallSite()};
  std::vector<DemoBook> books_;
};

// Covers these cases: a keyword hitting one book, a keyword hitting two in catalogue order, a
// case-insensitive match ("pEaCh" finds the English title), the empty keyword listing every book,
// and an unknown keyword listing none. Every case is one post.
TEST_F(DemoSiteTest, SearchGivesTheMatchingBooksThroughTheResultPattern) {
  struct Case {
    std::string keyword;  // code page 936, as the tool holds it
    std::vector<std::string> names;
  };
  // everyName is built in catalogue order, which is the order the empty search must return.
  const std::vector<DemoBook> books = site_.Catalogue();
  std::vector<std::string> everyName;
  for (const DemoBook& book : books) everyName.push_back(Gbk(book.name));
  for (const Case& c : std::vector<Case>{
           {"梦", {"红楼梦"}},
           {"记", {"西游记", "老残游记"}},
           {"pEaCh", {"Peach Blossom Spring"}},
           {"", everyName},
           {"没有这本书", {}},
       }) {
    const Rows rows = ResultRows(Post(site_, SearchBody(c.keyword)));
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row[kColumnName]);
    EXPECT_EQ(names, c.names) << Utf8(c.keyword);
  }
  // Five cases in the table, five counted posts.
  EXPECT_EQ(site_.SearchPostCount(), 5);
}

// The six groups of a row are name, author, intro, book page address, size as DemoSizeText prints
// it, and date.
TEST_F(DemoSiteTest, ResultRowCarriesAuthorIntroAddressSizeAndDate) {
  const Rows rows = ResultRows(Post(site_, SearchBody("红楼")));
  ASSERT_EQ(rows.size(), 1u);
  const DemoBook& book = Book("红楼梦");
  EXPECT_EQ(rows[0], (std::vector<std::string>{"红楼梦", "曹雪芹", Gbk(book.intro),
                                               site_.Url("/txt/" + book.pageId + ".html"),
                                               DemoSizeText(book.size), "2016-05-25"}));
}

// The matched keyword is wrapped in <em> inside the name. The site records the exact body it
// received, and ClearRecords resets both the post count and the recorded bodies.
TEST_F(DemoSiteTest, KeywordIsHighlightedAndTheBodyRecordedAsSent) {
  const std::string body = SearchBody("楼");
  const std::string page = Post(site_, body);
  EXPECT_NE(page.find("红<em>楼</em>梦"), std::string::npos);
  EXPECT_EQ(site_.SearchBodies(), std::vector<std::string>{body});
  site_.ClearRecords();
  EXPECT_EQ(site_.SearchPostCount(), 0);
  EXPECT_TRUE(site_.SearchBodies().empty());
}

// Five bad bodies: empty, no prefix, other form fields, a bad percent escape, and an unescaped
// multibyte keyword. Each must get the page with the msg div and no result rows.
TEST_F(DemoSiteTest, MalformedSearchGetsTheErrorPageWithoutResults) {
  for (const std::string& body :
       {std::string(), std::string("keyboard"), std::string("classid=0&show=title"),
        std::string(kSearchBodyPrefix) + "%ZZ" + std::string(kSearchBodySuffix),
        std::string(kSearchBodyPrefix) + "\xE6\xA2\xA6" + std::string(kSearchBodySuffix)}) {
    const std::string page = Post(site_, body);
    EXPECT_NE(page.find("<div class=\"msg\">"), std::string::npos) << body;
    EXPECT_TRUE(ResultRows(page).empty()) << body;
  }
  EXPECT_TRUE(ResultRows(FetchText(site_.Url(kSearchPath))).empty());  // a GET is no search
}

// For each book whose name survives the round trip, this searches by name, follows the two page
// reads to the link, and checks the link reads HOST:PORT/d/file/p/txt/<year>/<linkName>.txt. It
// then downloads the file and compares it with DemoBookBytes.
TEST_F(DemoSiteTest, BookAndDownloadPagesGiveTheLinkAndTheFileServerTheBytes) {
  for (const DemoBook& book : site_.Catalogue()) {
    const std::string name = Gbk(book.name);
    if (Utf8(name) != book.name) continue;  // a name the text layer cannot hold: see below
    const Rows rows = ResultRows(Post(site_, SearchBody(name)));
    ASSERT_FALSE(rows.empty()) << book.name;
    const std::string link = DownloadLink(site_, rows[0][kColumnPageAddress]);
    EXPECT_EQ(link, site_.HostPort() + "/d/file/p/txt/" + DemoBookYear(book) + "/" +
                        Gbk(book.linkName) + ".txt");
    // As the tool resolves it: the name, any letter case, replaced by its encoded UTF-8.
    const std::string resolved =
        "http://" + TextReplaceAll(link, name, UrlEncode(name, false, true), true);
    DownloadStatus status;
    const Bytes bytes = Download(resolved, &status);
    EXPECT_EQ(status.httpStatus, 200) << book.name;
    EXPECT_TRUE(bytes == DemoBookBytes(book)) << book.name;
  }
}

// The file server accepts only the exact year and the percent-encoded UTF-8 name. A lossy "?"
// form, the link's raw letter case, a wrong year, a missing ".txt" or a bad escape each get 404.
TEST_F(DemoSiteTest, FileServerMatchesTheExactNameAndYear) {
  const DemoBook& peach = Book("Peach Blossom Spring");
  ASSERT_NE(peach.linkName, peach.name);
  struct Case {
    std::string path;
    long status;
  };
  for (const Case& c : std::vector<Case>{
           {DemoBookFilePath(BookNamed(books_, kUnholdableName)), 200},  // served by its UTF-8
           {"/d/file/p/txt/2018/" + UrlEncode("南汉刘?传", false, true) + ".txt", 404},
           {DemoBookFilePath(peach), 200},
           {"/d/file/p/txt/2013/" + UrlEncode(peach.linkName) + ".txt", 404},  // raw link case
           {"/d/file/p/txt/1999/%E7%BA%A2%E6%A5%BC%E6%A2%A6.txt", 404},        // wrong year
           {"/d/file/p/txt/2016/%E7%BA%A2%E6%A5%BC%E6%A2%A6.txt", 200},
           {"/d/file/p/txt/2016/%E7%BA%A2%E6%A5%BC%E6%A2%A6", 404},
           {"/d/file/p/txt/2016/%E7%BA%A2%ZZ.txt", 404},
           {"/txt/0.html", 404},
           {"/nothing", 404},
       }) {
    DownloadStatus status;
    const Bytes body = Download(site_.Url(c.path), &status);
    EXPECT_EQ(status.httpStatus, c.status) << c.path;
    if (c.status == 404) {
      // A 404 must still carry an HTML page, not an empty body.
      EXPECT_NE(BytesView(body).find("<html>"), std::string::npos) << c.path;
    }
  }
}

// rawHeaders collects the response head, which must give the book size as Content-Length. The body
// must start with the title line and author line, each ending in CRLF.
TEST_F(DemoSiteTest, FilesAreCodePage936WithCrLfAndContentLength) {
  std::string rawHeaders;
  FetchParams params;
  params.rawHeaders = &rawHeaders;
  const DemoBook& book = Book("西游记");
  const Bytes bytes = FetchBytes(site_.Url(DemoBookFilePath(book)), params);
  EXPECT_NE(TextFind(rawHeaders, "Content-Length: " + std::to_string(book.size), 1, true), -1);
  EXPECT_EQ(std::string(BytesView(bytes)).rfind("《西游记》\r\n作者：吴承恩\r\n", 0), 0u);
}

// The generated book is enlarged to 3 MiB. More than two progress calls show it arrives in pieces,
// and two downloads must match each other and DemoBookBytes.
TEST_F(DemoSiteTest, GeneratedBookStreamsTheSameBytesEveryTime) {
  Reconfigure([](DemoSiteOptions& o) { o.largeBookBytes = 3 * 1024 * 1024; });
  const DemoBook& book = Book("演示长卷");
  ASSERT_EQ(book.size, 3u * 1024 * 1024);
  int progressCalls = 0;
  DownloadStatus status;
  const Bytes first = Download(site_.Url(DemoBookFilePath(book)), &status,
                               [&](std::uint64_t, std::uint64_t) { return ++progressCalls > 0; });
  EXPECT_FALSE(status.transferFailed) << status.error;
  EXPECT_GT(progressCalls, 2);
  EXPECT_TRUE(first == DemoBookBytes(book));
  EXPECT_TRUE(Download(site_.Url(DemoBookFilePath(book)), &status) == first);
}

// The first two posts get empty text, the third the real page. All three are counted, empty ones
// included.
TEST_F(DemoSiteTest, EmptyAnswersForTheFirstPostsOnly) {
  site_.SetEmptySearchAnswers(2);
  EXPECT_EQ(Post(site_, SearchBody("梦")), "");
  EXPECT_EQ(Post(site_, SearchBody("梦")), "");
  EXPECT_EQ(ResultRows(Post(site_, SearchBody("梦"))).size(), 1u);
  EXPECT_EQ(site_.SearchPostCount(), 3);
  // On the wire the empty answer is a 200 with a Content-Length of 0.
  site_.SetEmptySearchAnswers(1);
  // stop is never set; it only feeds the reader's cancel check.
  const std::atomic<bool> stop{false};
  // A raw socket shows what FetchText cannot: the empty answer is a 200 status with Content-Length
  // 0, not a dropped connection.
  nf_test::Socket socket = nf_test::ConnectLoopback(site_.Port());
  ASSERT_TRUE(socket.Valid());
  const std::string body = SearchBody("梦");
  ASSERT_TRUE(nf_test::SendAll(socket.Fd(),
                               "POST /e/search/index.php HTTP/1.1\r\nHost: x\r\n"
                               "Content-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body));
  const auto reply = nf_test::ReadHttpMessage(socket.Fd(), stop, false, std::chrono::seconds(5));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->head.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(nf_test::HeaderValue(reply->head, "Content-Length"), "0");
}

// 20 ms of slack is allowed on each bound. The first delay holds only the search post. The second,
// with true, also holds a plain page GET. SetDelay(0) must also be reflected in Options().
TEST_F(DemoSiteTest, DelayHoldsSearchPostsAndOptionallyEveryRequest) {
  constexpr int kDelayMs = 400;
  site_.SetDelay(kDelayMs);
  auto start = Clock::now();
  EXPECT_EQ(ResultRows(Post(site_, SearchBody("梦"))).size(), 1u);
  EXPECT_GE(MillisecondsSince(start), kDelayMs - 20);
  site_.SetDelay(kDelayMs, true);
  start = Clock::now();
  EXPECT_FALSE(FetchText(site_.Url("/txt/1001.html")).empty());
  EXPECT_GE(MillisecondsSince(start), kDelayMs - 20);
  site_.SetDelay(0);
  EXPECT_EQ(site_.Options().delayMs, 0);
}

// While refusing, a post returns empty text, a connect fails and no post is counted. Resuming
// listens again on the same port number.
TEST_F(DemoSiteTest, RefusingStopsListeningOnTheSamePortAndResumes) {
  const int port = site_.Port();
  ASSERT_TRUE(site_.SetRefusing(true));
  EXPECT_EQ(Post(site_, SearchBody("梦")), "");
  EXPECT_FALSE(nf_test::ConnectLoopback(port).Valid());
  EXPECT_EQ(site_.SearchPostCount(), 0);
  ASSERT_TRUE(site_.SetRefusing(false));
  EXPECT_EQ(site_.Port(), port);
  EXPECT_EQ(ResultRows(Post(site_, SearchBody("梦"))).size(), 1u);
}

// A site started already refusing still reports a port above zero. A second Start fails, and
// SetRefusing(false) then accepts connections on that port.
TEST(DemoSite, StartedRefusingHoldsAPortButNobodyListens) {
  DemoSiteOptions options;
  options.refuseConnections = true;
  DemoSite site(options);
  ASSERT_TRUE(site.Start());
  EXPECT_GT(site.Port(), 0);
  EXPECT_FALSE(nf_test::ConnectLoopback(site.Port()).Valid());
  EXPECT_FALSE(site.Start());  // started already, refusing or not
  ASSERT_TRUE(site.SetRefusing(false));
  EXPECT_TRUE(nf_test::ConnectLoopback(site.Port()).Valid());
}

// Both a stored book and the generated one are cut: the download reports transferFailed and holds
// fewer bytes than book.size.
TEST_F(DemoSiteTest, DropMidBodyCutsTheDownloadHalfway) {
  Reconfigure([](DemoSiteOptions& o) { o.dropMidBody = true; });
  for (const std::string& name : {std::string("红楼梦"), std::string("演示长卷")}) {
    const DemoBook& book = Book(name);
    DownloadStatus status;
    const Bytes bytes = Download(site_.Url(DemoBookFilePath(book)), &status);
    EXPECT_TRUE(status.transferFailed) << Utf8(name);
    EXPECT_LT(bytes.size(), book.size) << Utf8(name);
  }
}

// The forced status applies to downloads only, and its answer carries an HTML body. Search still
// returns its normal row.
TEST_F(DemoSiteTest, DownloadStatusAnswersEveryDownloadWithIt) {
  for (int code : {404, 500}) {
    Reconfigure([code](DemoSiteOptions& o) { o.downloadStatus = code; });
    DownloadStatus status;
    const Bytes body = Download(site_.Url(DemoBookFilePath(Book("红楼梦"))), &status);
    EXPECT_EQ(status.httpStatus, code);
    EXPECT_NE(BytesView(body).find("<html>"), std::string::npos);
    EXPECT_EQ(ResultRows(Post(site_, SearchBody("梦"))).size(), 1u);  // pages still served
  }
}

// With redirects off the Location is captured: hop=7 must point to hop=8. Downloads that follow
// redirects fail, and a search post returns empty text.
TEST_F(DemoSiteTest, RedirectLoopNeverEnds) {
  Reconfigure([](DemoSiteOptions& o) { o.redirectLoop = true; });
  std::string location;
  FetchParams params;
  params.noRedirect = 1;
  params.location = &location;
  FetchText(site_.Url("/txt/1001.html?hop=7"), params);
  EXPECT_NE(location.find("/txt/1001.html?hop=8"), std::string::npos) << location;
  DownloadStatus status;
  Download(site_.Url(DemoBookFilePath(Book("红楼梦"))), &status);
  EXPECT_TRUE(status.transferFailed);
  EXPECT_EQ(Post(site_, SearchBody("梦")), "");
}

// The reply head must be larger than 1 MiB, while the body still holds the book page's download
// marker. A raw socket is used so the whole head can be measured.
TEST_F(DemoSiteTest, HugeHeadersPassOneMebibyte) {
  Reconfigure([](DemoSiteOptions& o) { o.hugeHeaders = true; });
  const std::atomic<bool> stop{false};
  nf_test::Socket socket = nf_test::ConnectLoopback(site_.Port());
  ASSERT_TRUE(nf_test::SendAll(socket.Fd(), "GET /txt/1001.html HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto reply = nf_test::ReadHttpMessage(socket.Fd(), stop, false, std::chrono::seconds(5));
  ASSERT_TRUE(reply.has_value());
  EXPECT_GT(reply->head.size(), 1024u * 1024u);
  EXPECT_NE(reply->body.find("downAddress_li"), std::string::npos);
}

// The raw answer contains a 0xFF byte, yet the converted text still gives the one matching row by
// name.
TEST_F(DemoSiteTest, InvalidUtf8PageStillGivesItsRows) {
  Reconfigure([](DemoSiteOptions& o) { o.invalidUtf8 = true; });
  FetchParams params;
  params.method = 1;
  const std::string body = SearchBody("梦");
  params.bodyText = body;
  const Bytes raw = FetchBytes(site_.Url(kSearchPath), params);
  EXPECT_NE(BytesView(raw).find('\xFF'), std::string::npos);
  const Rows rows = ResultRows(Post(site_, body));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kColumnName], "红楼梦");
}

// searchResultCount overrides the real match count: the keyword hits one book, yet 0, 1 and 500
// rows come back.
TEST_F(DemoSiteTest, ResultCountGivesThatManyRows) {
  for (int count : {0, 1, 500}) {
    Reconfigure([count](DemoSiteOptions& o) { o.searchResultCount = count; });
    EXPECT_EQ(ResultRows(Post(site_, SearchBody("梦"))).size(), static_cast<size_t>(count));
  }
}

// Hostile books get page ids of 9000 and up. Ids made only of digits are read through
// DownloadLink. The others carry control bytes and are fetched percent-encoded, and exactly three
// of those are expected.
TEST_F(DemoSiteTest, HostileNamesAreListedLinkedAndServed) {
  Reconfigure([](DemoSiteOptions& o) { o.hostileNames = true; });
  const Rows rows = ResultRows(Post(site_, SearchBody("evil")));
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row[kColumnName]);
  // The three names holding "evil": two path-like ones and one containing CR LF.
  EXPECT_EQ(names, (std::vector<std::string>{"../../evil", "..\\..\\evil", "evil\r\nname"}));
  const std::string page(BytesView(PostBytes(site_, SearchBody(""))));
  int escapeBooks = 0;
  for (const DemoBook& book : books_) {
    // stoi reads only the leading digits, so an id with control bytes after its digits can still
    // be compared here.
    if (std::stoi(book.pageId) < 9000) continue;  // the hostile books come last
    if (book.pageId.find_first_not_of("0123456789") == std::string::npos) {
      // Named like paths: the tool's own two page reads find the link.
      const std::string link = DownloadLink(site_, site_.Url("/txt/" + book.pageId + ".html"));
      EXPECT_EQ(link, site_.HostPort() + "/d/file/p/txt/2021/" + Gbk(book.name) + ".txt");
    } else {
      // Ids holding control bytes: the page prints them raw, and answers them percent-encoded.
      ++escapeBooks;
      // The result page prints the id raw inside the link text, control bytes and all.
      EXPECT_NE(page.find("\" class=\"g\">" + site_.Url("/txt/" + book.pageId + ".html") + "</a>"),
                std::string::npos)
          << book.pageId;
      // UrlEncode with true encodes the id so the request line carries no raw control bytes. The
      // book page then links to the download id, and the download page gives the link with
      // linkName as-is.
      const std::string bookPage(
          BytesView(FetchBytes(site_.Url("/txt/" + UrlEncode(book.pageId, true) + ".html"))));
      EXPECT_NE(bookPage.find("href=\"/txt/" + book.downloadId + ".html\""), std::string::npos);
      const std::string downloadPage(
          BytesView(FetchBytes(site_.Url("/txt/" + UrlEncode(book.downloadId, true) + ".html"))));
      EXPECT_NE(downloadPage.find("http://" + site_.HostPort() + "/d/file/p/txt/2021/" +
                                  book.linkName + ".txt\""),
                std::string::npos);
    }
    // Every hostile name appears raw as link text, and every hostile book must still download byte
    // for byte.
    EXPECT_NE(page.find("target=\"_blank\">" + book.name + "</a>"), std::string::npos) << book.name;
    DownloadStatus status;
    EXPECT_TRUE(Download(site_.Url(DemoBookFilePath(book)), &status) == DemoBookBytes(book));
  }
  EXPECT_EQ(escapeBooks, 3);
  // The terminal controls among the names, raw on the page.
  for (std::string_view control : {"\x1B]52;c;", "\x1B[2J", "\x1B]8;;", "\xC2\x9B", "\xC2\x9D"}) {
    EXPECT_NE(page.find(control), std::string::npos) << Utf8(control);
  }
}

// At 2000 bytes per second the download must take at least size × 1000 / 2000 ms, minus 150 ms of
// slack. For a 10000-byte file that is 4850 ms. At least two distinct progress counts must fall
// strictly between zero and the full size.
TEST_F(DemoSiteTest, SlowDownloadsTrickleWithProgress) {
  Reconfigure([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 2000; });
  const DemoBook& book = Book("红楼梦");
  std::vector<std::uint64_t> received;
  DownloadStatus status;
  const auto start = Clock::now();
  const Bytes bytes =
      Download(site_.Url(DemoBookFilePath(book)), &status, [&](std::uint64_t got, std::uint64_t) {
        // Only changes in the received count are kept, so repeated calls with the same count are
        // not counted twice.
        if (received.empty() || received.back() != got) received.push_back(got);
        return true;
      });
  EXPECT_TRUE(bytes == DemoBookBytes(book));
  EXPECT_GE(MillisecondsSince(start), static_cast<long long>(book.size * 1000 / 2000) - 150);
  EXPECT_GE(std::count_if(received.begin(), received.end(),
                          [&](std::uint64_t got) { return got > 0 && got < book.size; }),
            2);
}

// At 50 bytes per second the transfer is still running when its first bytes arrive. begun is set
// then, or when the download returns, so the wait cannot hang if it fails early. Stop must zero
// the port, end the transfer with transferFailed, and leave the site able to Start again.
TEST_F(DemoSiteTest, StopEndsATransferInProgress) {
  Reconfigure([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 50; });
  const std::string address = site_.Url(DemoBookFilePath(Book("红楼梦")));
  std::promise<void> begun;
  auto download = std::async(std::launch::async, [&] {
    DownloadStatus status;
    bool announced = false;
    auto announce = [&] {
      // announced guards the promise, since a second set_value would throw.
      if (!announced) begun.set_value();
      announced = true;
    };
    Download(address, &status, [&](std::uint64_t got, std::uint64_t) {
      if (got > 0) announce();
      return true;
    });
    announce();
    return status;
  });
  ASSERT_EQ(begun.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  site_.Stop();
  EXPECT_EQ(site_.Port(), 0);
  ASSERT_EQ(download.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(download.get().transferFailed);
  EXPECT_TRUE(site_.Start());  // and it starts again
}

// Three clients each post ten times while the main thread keeps switching empty answers and delay.
// All 30 posts must still be counted and their bodies recorded.
TEST_F(DemoSiteTest, SwitchesChangeSafelyWhileRequestsRun) {
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([&] {
      for (int k = 0; k < 10; ++k) {
        Post(site_, SearchBody("梦"));
        ++answered;
      }
    });
  }
  // The loop ends once all 30 posts are answered, or after 200 rounds of 2 ms sleeps.
  for (int k = 0; !done && k < 200; ++k) {
    site_.SetEmptySearchAnswers(k % 3);
    site_.SetDelay(k % 2);
    done = answered == 30;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(site_.SearchPostCount(), 30);
  EXPECT_EQ(site_.SearchBodies().size(), 30u);
}

// The search answer as it comes off the wire, through a raw connection.
std::optional<nf_test::HttpMessage> RawPost(int port, std::string_view body) {
  const std::atomic<bool> stop{false};
  nf_test::Socket socket = nf_test::ConnectLoopback(port);
  if (!socket.Valid()) return std::nullopt;
  if (!nf_test::SendAll(socket.Fd(), "POST " + std::string(kSearchPath) +
                                         " HTTP/1.1\r\nHost: demo\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" +
                                         std::string(body))) {
    return std::nullopt;
  }
  return nf_test::ReadHttpMessage(socket.Fd(), stop, false, std::chrono::seconds(10));
}

// Resident memory of this process, from the kernel's own count.
std::uint64_t ResidentBytes() {
  // The second field of statm is resident pages; multiplying by the page size gives bytes.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The page rate slows book pages, download pages and the search answer to at least size × 1000 /
// rate ms, minus 150 ms. At 4000 bytes per second a 4000-byte page needs at least 850 ms. The
// download must take under half the time the page rate would need, so it is not throttled.
TEST_F(DemoSiteTest, PagesTrickleAtThePageRateAndBooksDoNot) {
  constexpr int kRate = 4000;
  Reconfigure([](DemoSiteOptions& o) { o.pageBytesPerSecond = kRate; });
  const DemoBook& book = Book("红楼梦");
  for (const std::string& path :
       {"/txt/" + book.pageId + ".html", "/txt/" + book.downloadId + ".html"}) {
    const auto start = Clock::now();
    const Bytes page = FetchBytes(site_.Url(path));
    ASSERT_GT(page.size(), 1000u) << path;
    EXPECT_GE(MillisecondsSince(start), static_cast<long long>(page.size() * 1000 / kRate) - 150)
        << path;
  }
  auto start = Clock::now();
  const Bytes answer = PostBytes(site_, SearchBody("梦"));
  EXPECT_GE(MillisecondsSince(start), static_cast<long long>(answer.size() * 1000 / kRate) - 150);
  EXPECT_EQ(ResultRows(Utf8ToGbk(answer)).size(), 1u);
  // Downloads keep their own rate: none here.
  start = Clock::now();
  DownloadStatus status;
  EXPECT_TRUE(Download(site_.Url(DemoBookFilePath(book)), &status) == DemoBookBytes(book));
  EXPECT_LT(MillisecondsSince(start), static_cast<long long>(book.size * 1000 / kRate) / 2);
}

// Every page, 404 included, is padded to exactly 300000 bytes. The padding sits in an HTML comment
// after the nav div and before the results, so rows and links still parse. Downloads keep their
// real size.
TEST_F(DemoSiteTest, OversizePagesArePaddedInACommentBeforeTheResults) {
  constexpr std::uint64_t kPageBytes = 300'000;
  Reconfigure([](DemoSiteOptions& o) { o.oversizePageBytes = kPageBytes; });
  const std::string answer(BytesView(PostBytes(site_, SearchBody("梦"))));
  EXPECT_EQ(answer.size(), kPageBytes);
  const size_t comment = answer.find("<!--");
  ASSERT_NE(comment, std::string::npos);
  EXPECT_LT(answer.find("<div class=\"nav\">"), comment);
  EXPECT_GT(answer.find("<div class=\"searchTopic\">"), answer.find("-->"));
  EXPECT_EQ(ResultRows(Utf8ToGbk(answer)).size(), 1u);
  const DemoBook& book = Book("红楼梦");
  for (const std::string& path : {"/txt/" + book.pageId + ".html",
                                  "/txt/" + book.downloadId + ".html", std::string("/nothing")}) {
    EXPECT_EQ(FetchBytes(site_.Url(path)).size(), kPageBytes) << path;
  }
  EXPECT_EQ(Download(site_.Url(DemoBookFilePath(book)), nullptr).size(), book.size);
  EXPECT_EQ(DownloadLink(site_, site_.Url("/txt/" + book.pageId + ".html")),
            site_.HostPort() + "/d/file/p/txt/2016/" + Gbk(book.name) + ".txt");
}

// The answer claims 6 GiB, but only the first 8 MiB are read from a raw socket. Content-Length
// must give the full size, and resident memory may grow by less than 256 MiB, so the page cannot
// be built whole in memory.
TEST_F(DemoSiteTest, GigabytePagesAreStreamedNotHeld) {
  constexpr std::uint64_t kPageBytes = 6ull << 30;
  Reconfigure([](DemoSiteOptions& o) { o.oversizePageBytes = 6ull << 30; });
  const std::uint64_t before = ResidentBytes();
  const std::atomic<bool> stop{false};
  nf_test::Socket socket = nf_test::ConnectLoopback(site_.Port());
  const std::string body = SearchBody("梦");
  ASSERT_TRUE(nf_test::SendAll(socket.Fd(),
                               "POST /e/search/index.php HTTP/1.1\r\nHost: x\r\n"
                               "Content-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body));
  std::string received;
  char buffer[65536];
  // 8u << 20 is 8 MiB, enough to get past the head into the padding comment.
  while (received.size() < (8u << 20)) {
    ASSERT_TRUE(nf_test::WaitReadable(socket.Fd(), stop, std::chrono::seconds(10)));
    const ssize_t got = recv(socket.Fd(), buffer, sizeof buffer, 0);
    ASSERT_GT(got, 0);
    received.append(buffer, static_cast<size_t>(got));
  }
  EXPECT_EQ(nf_test::HeaderValue(received.substr(0, received.find("\r\n\r\n")), "Content-Length"),
            std::to_string(kPageBytes));
  EXPECT_NE(received.find("<!--\r\ndemo padding"), std::string::npos);
  EXPECT_LT(ResidentBytes(), before + (256u << 20));
}

// With a 1 MiB intro, only the middle row (index size / 2) gets it; every other intro matches its
// book. The row after the middle still parses, so the long intro does not break the pattern for
// the rows that follow.
TEST_F(DemoSiteTest, LongIntroIsTheMiddleRowsAndTheOthersStayNormal) {
  constexpr std::uint64_t kIntroBytes = 1 << 20;
  Reconfigure([](DemoSiteOptions& o) { o.longIntroBytes = 1 << 20; });
  const std::string page(BytesView(PostBytes(site_, SearchBody(""))));
  std::vector<std::string> intros;
  constexpr std::string_view kOpen = "<div class=\"searchIntro\">";
  // Collects the text between each searchIntro opening tag and the next </div>.
  for (size_t at = page.find(kOpen); at != std::string::npos; at = page.find(kOpen, at + 1)) {
    const size_t start = at + kOpen.size();
    intros.push_back(page.substr(start, page.find("</div>", start) - start));
  }
  ASSERT_EQ(intros.size(), books_.size());
  const size_t middle = books_.size() / 2;
  for (size_t i = 0; i < intros.size(); ++i) {
    if (i == middle) {
      EXPECT_EQ(intros[i].size(), kIntroBytes);
    } else {
      EXPECT_EQ(intros[i], books_[i].intro) << i;
    }
  }
  const Rows rows = ResultRows(Post(site_, SearchBody("")));
  ASSERT_EQ(rows.size(), books_.size());
  EXPECT_EQ(rows[middle][kColumnName], Gbk(books_[middle].name));
  EXPECT_EQ(rows[middle + 1][kColumnIntro], Gbk(books_[middle + 1].intro));
}

// zeroBytePage puts one NUL before the search answer, and before the error answer too, leaving the
// rest byte for byte. Empty answers stay empty, and other pages still start with '<'.
TEST_F(DemoSiteTest, ZeroBytePageStartsTheSearchAnswerWithAZero) {
  const std::string body = SearchBody("梦");
  const auto normal = RawPost(site_.Port(), body);
  ASSERT_TRUE(normal.has_value());
  Reconfigure([](DemoSiteOptions& o) { o.zeroBytePage = true; });
  const auto zero = RawPost(site_.Port(), body);
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->body, std::string(1, '\0') + normal->body);
  const auto bad = RawPost(site_.Port(), "garbage");  // the error answer too
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->body.front(), '\0');
  // Empty answers stay empty; pages other than the answer are untouched.
  site_.SetEmptySearchAnswers(1);
  EXPECT_EQ(RawPost(site_.Port(), body)->body, "");
  EXPECT_EQ(BytesView(FetchBytes(site_.Url("/txt/1001.html"))).front(), '<');
}

}  // namespace
