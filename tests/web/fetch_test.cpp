/*
 * Tests FetchBytes and FetchText against local servers. They cover the exact request bytes built
 * from the caller's header and cookie text, the verb and body chosen by the method number, and
 * redirects, cookie merging and proxies. They also cover what each output parameter holds after
 * success or failure, and the failure kinds reported through FetchFailure. The fixture's Params
 * points every output parameter at fixture fields, so one call writes its results into strings the
 * test then checks. ExpectedHead rebuilds the complete head a server should receive, so most wire
 * checks compare whole byte strings rather than single lines.
 */
#include "web/fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/raw_http_server.h"
#include "tests/support/recording_proxy.h"
#include "tests/web/transfer_failure_printer.h"
#include "tests/web/web_test_settings.h"

namespace {

using nf_test::CannedReply;
using nf_test::HttpResponse;
using nf_test::RawHttpServer;
using nf_test::RecordedRequest;

// The User-Agent value sent when the caller's header text has no user-agent line of any case.
constexpr const char* kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; Zevk; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";
// The default lines appended after the Referer line, joined by CR LF with no trailing break. A
// caller line of the same name replaces its default.
constexpr const char* kDefaultTail =
    "Accept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

// Views the bytes as a string so EXPECT_EQ can compare and print them.
std::string Text(const Bytes& bytes) { return std::string(BytesView(bytes)); }

// The whole head the server must receive: request line, Host, the agent field (when the
// headers hold no user-agent line), the header text line by line, and the body length.
std::string ExpectedHead(const std::string& requestLine, const RawHttpServer& server,
                         const std::optional<std::string>& agent, const std::string& headers,
                         std::optional<size_t> contentLength = std::nullopt) {
  std::string head = requestLine + "\r\nHost: " + server.HostPort() + "\r\n";
  if (agent) head += "User-Agent: " + *agent + "\r\n";
  // The header text ends without a line break, so one is added here. For example, headers "A: 1"
  // with agent "x" give "GET / HTTP/1.1\r\nHost: h:p\r\nUser-Agent: x\r\nA: 1\r\n\r\n".
  head += headers + "\r\n";
  if (contentLength) head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
  return head + "\r\n";
}

class FetchTest : public ShortTimeouts {
 protected:
  // Output parameters, all reported.
  std::string cookies;
  // responseCookies and rawHeaders start as "stale", so a test can tell whether FetchBytes
  // overwrote or cleared them.
  std::string responseCookies = "stale";
  std::string headers;
  std::string location;
  std::string rawHeaders = "stale";
  Bytes bodyBytes;

  // Method 0 is GET, and bodyText is only a view, so the text it names must outlive the FetchBytes
  // call.
  FetchParams Params(int method = 0, std::string_view bodyText = "") {
    FetchParams params;
    params.method = method;
    params.bodyText = bodyText;
    params.cookies = &cookies;
    params.responseCookies = &responseCookies;
    params.headers = &headers;
    params.location = &location;
    params.bodyBytes = &bodyBytes;
    params.rawHeaders = &rawHeaders;
    return params;
  }
};

TEST_F(FetchTest, EmptyHeadersAndCookiesSendTheDefaultLinesExactly) {
  RawHttpServer server(HttpResponse(200, "page"));
  const std::string url = server.Url("/a/b?c=D");
  EXPECT_EQ(Text(FetchBytes(url, Params())), "page");

  // The Referer is the unescaped URL, and headers is written back with exactly the lines that were
  // sent.
  const std::string expectedHeaders = "Referer: " + url + "\r\n" + kDefaultTail;
  EXPECT_EQ(headers, expectedHeaders);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Raw(),
            ExpectedHead("GET /a/b?c=D HTTP/1.1", server, kDefaultAgent, expectedHeaders));
  EXPECT_EQ(rawHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
  // With no Location line in the reply, location is filled with the whole raw head.
  EXPECT_EQ(location, rawHeaders);
  EXPECT_EQ(responseCookies, "");
  EXPECT_EQ(cookies, "");
}

TEST_F(FetchTest, BytesAnAddressMayNotHoldAreEscapedInTheRequestLine) {
  RawHttpServer server(HttpResponse(200, "ok"));
  // The space becomes %20, the tab %09, and the non-ASCII characters are converted to code page
  // 936 bytes before escaping.
  const std::string url = server.Url("/a b/书\t.txt?k=名");
  EXPECT_EQ(Text(FetchBytes(url, Params())), "ok");
  // "书" is CA E9 and "名" C3 FB in code page 936.
  EXPECT_EQ(server.Requests().at(0).RequestLine(), "GET /a%20b/%CA%E9%09.txt?k=%C3%FB HTTP/1.1");
  EXPECT_TRUE(headers.starts_with("Referer: " + url + "\r\n"));
}

TEST_F(FetchTest, LowerCaseUserAgentLineWithoutLineEndTravelsInsteadOfTheAgentField) {
  RawHttpServer server(HttpResponse(200, "ok"));
  const std::string url = server.Url("/");
  // A lower-case name, padding after the colon and no final line break still count as the
  // user-agent. The value keeps its trailing space and loses its leading spaces, and no default
  // agent field is added.
  headers = "user-agent:   Reader/2.0 ";
  FetchBytes(url, Params());

  const std::string expectedHeaders =
      "user-agent:   Reader/2.0 \r\nReferer: " + url + "\r\n" + kDefaultTail;
  EXPECT_EQ(headers, expectedHeaders);
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.Raw(), ExpectedHead("GET / HTTP/1.1", server, std::nullopt, expectedHeaders));
  EXPECT_EQ(request.HeaderCount("User-Agent"), 1);
  EXPECT_EQ(request.Header("User-Agent"), "Reader/2.0 ");
}

TEST_F(FetchTest, UserAgentLineFollowedByOthersIsTheOnlyAgentOnTheWire) {
  RawHttpServer server(HttpResponse(200, "ok"));
  headers = "User-Agent: Reader/3.0\r\nX-Extra: 1";
  FetchBytes(server.Url("/"), Params());
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.HeaderCount("User-Agent"), 1);
  EXPECT_EQ(request.Header("User-Agent"), "Reader/3.0");
  EXPECT_EQ(request.Header("X-Extra"), "1");
}

TEST_F(FetchTest, LowerCaseRefererLineGetsASecondReferer) {
  RawHttpServer server(HttpResponse(200, "ok"));
  const std::string url = server.Url("/r");
  // Unlike user-agent, a lower-case referer line is not taken as the Referer, so the URL's own
  // Referer line is added as well and two travel.
  headers = "referer: http://before.example/";
  FetchBytes(url, Params());

  const std::string expectedHeaders =
      "referer: http://before.example/\r\nReferer: " + url + "\r\n" + kDefaultTail;
  EXPECT_EQ(headers, expectedHeaders);
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.Raw(), ExpectedHead("GET /r HTTP/1.1", server, kDefaultAgent, expectedHeaders));
  EXPECT_EQ(request.HeaderCount("Referer"), 2);
}

TEST_F(FetchTest, ANameThatHoldsAcceptKeepsTheDefaultAndLibcurlsAcceptAway) {
  RawHttpServer server(HttpResponse(200, "ok"));
  // "X-Accept" contains "Accept", so the default Accept line is left out and no Accept line
  // reaches the wire at all.
  headers = "X-Accept: 1";
  FetchBytes(server.Url("/"), Params());
  EXPECT_EQ(server.Requests().at(0).HeaderCount("Accept"), 0);
  EXPECT_EQ(headers.find("\r\nAccept: "), std::string::npos);
}

TEST_F(FetchTest, CallerLinesReplaceDefaultsAndBlankValuesStillTravel) {
  RawHttpServer server(HttpResponse(200, "ok"));
  // The caller's Referer, Accept and Content-Type replace the defaults, while the default
  // Accept-Language is still added. The cookie text travels as a last Cookie line, and X-Blank
  // goes out with its empty value.
  headers = "Referer: http://mine/\r\nAccept: text/html\r\nContent-Type: text/plain\r\nX-Blank:";
  cookies = "a=1; b=2";
  FetchBytes(server.Url("/"), Params());

  const std::string expectedHeaders =
      "Referer: http://mine/\r\nAccept: text/html\r\nContent-Type: text/plain\r\nX-Blank:\r\n"
      "Accept-Language: zh-cn\r\nCookie: a=1; b=2";
  EXPECT_EQ(headers, expectedHeaders);
  EXPECT_EQ(server.Requests().at(0).Raw(),
            ExpectedHead("GET / HTTP/1.1", server, kDefaultAgent, expectedHeaders));
}

TEST_F(FetchTest, ALoneLineBreakInsideALineCannotAddALine) {
  RawHttpServer server(HttpResponse(200, "ok"));
  // A lone CR in the header text becomes a space inside X-A's value, and a lone LF in the cookie
  // text does not start an X-C line either.
  headers = "X-A: 1\rX-B: 2";
  cookies = "c=1\nX-C: 3";
  FetchBytes(server.Url("/"), Params());
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.Header("X-A"), "1 X-B: 2");
  EXPECT_EQ(request.HeaderCount("X-B"), 0);
  EXPECT_EQ(request.HeaderCount("X-C"), 0);
}

// bodyBytesBefore is loaded into the body bytes output before the call, and bodyBytesAfter is what
// that field must hold afterwards.
struct MethodRow {
  const char* name;
  int method;
  std::string bodyText;
  Bytes bodyBytesBefore;
  const char* verb;
  std::optional<std::string> bodySent;  // nothing: no body and no Content-Length
  Bytes bodyBytesAfter;
};

void PrintTo(const MethodRow& row, std::ostream* out) { *out << row.name; }

// Method 0 sends GET with no body and leaves the body bytes alone. Method 1 sends POST with the
// body bytes when there are any, otherwise the body text, and writes the sent body back. Method 2
// and any other number, such as 7, send GET with a body. "a\0b" is built with length 3 so the NUL
// byte stays in.
const MethodRow kMethodRows[] = {
    {"GetIgnoresBodyText", 0, "x=1", {}, "GET", std::nullopt, {}},
    {"GetLeavesBodyBytes", 0, "", ToBytes("keep"), "GET", std::nullopt, ToBytes("keep")},
    {"PostSendsBodyText", 1, "x=1&y=2", {}, "POST", "x=1&y=2", ToBytes("x=1&y=2")},
    {"PostWithoutBodySendsLengthZero", 1, "", {}, "POST", "", {}},
    {"PostPrefersBodyBytes", 1, "ignored", ToBytes(std::string("a\0b", 3)), "POST",
     std::string("a\0b", 3), ToBytes(std::string("a\0b", 3))},
    {"GetWithBodyText", 2, "q=2", {}, "GET", "q=2", ToBytes("q=2")},
    {"GetWithEmptyBody", 2, "", {}, "GET", "", {}},
    {"AnyOtherMethodIsGetWithBody", 7, "z", {}, "GET", "z", ToBytes("z")},
    // Large enough that libcurl would ask for "Expect: 100-continue" if let.
    {"LargePostHasNoExpect",
     1,
     std::string(2 << 20, 'p'),
     {},
     "POST",
     std::string(2 << 20, 'p'),
     ToBytes(std::string(2 << 20, 'p'))},
};

class FetchMethods : public FetchTest, public testing::WithParamInterface<MethodRow> {};

// The expected head is built from headers as the call wrote them back, so it checks the verb, body
// and length rather than the default lines again.
TEST_P(FetchMethods, SendExactlyTheChosenVerbAndBody) {
  const MethodRow& row = GetParam();
  RawHttpServer server(HttpResponse(200, "ok"));
  const std::string url = server.Url("/m");
  bodyBytes = row.bodyBytesBefore;
  EXPECT_EQ(Text(FetchBytes(url, Params(row.method, row.bodyText))), "ok");

  const RecordedRequest request = server.Requests().at(0);
  std::optional<size_t> length;
  if (row.bodySent) length = row.bodySent->size();
  EXPECT_EQ(request.head, ExpectedHead(std::string(row.verb) + " /m HTTP/1.1", server,
                                       kDefaultAgent, headers, length));
  EXPECT_EQ(request.body, row.bodySent.value_or(""));
  EXPECT_EQ(bodyBytes, row.bodyBytesAfter);
}

INSTANTIATE_TEST_SUITE_P(Methods, FetchMethods, testing::ValuesIn(kMethodRows),
                         [](const auto& info) { return std::string(info.param.name); });

// "/start" redirects to "/final" and sets one cookie; "/final" sets two, one without ";".
CannedReply RedirectingSite(const RecordedRequest& request) {
  if (request.RequestLine().starts_with("GET /start ")) {
    return {HttpResponse(302, "moved", {"Location: /final", "Set-Cookie: r=1; path=/"})};
  }
  return {HttpResponse(
      200, "final page",
      {"Content-Location: /elsewhere", "Set-Cookie: s=2; Path=/; HttpOnly", "Set-Cookie: t = 3"})};
}

TEST_F(FetchTest, FollowsRedirectsAndReportsTheFinalResponse) {
  RawHttpServer server(RedirectingSite);
  // Observed merge: cookies from the final response come first, a new s=2 replaces the old s, and
  // the remaining a=1 follows. The r=1 from the hop appears in neither output. responseCookies
  // joins names with ";", cookies with "; ", with attributes dropped and "t = 3" trimmed to t=3.
  cookies = "a=1; s=old";
  location = "";
  EXPECT_EQ(Text(FetchBytes(server.Url("/start"), Params())), "final page");

  ASSERT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(server.Requests()[1].RequestLine(), "GET /final HTTP/1.1");
  EXPECT_TRUE(rawHeaders.starts_with("HTTP/1.1 200 OK\r\n")) << rawHeaders;
  EXPECT_TRUE(rawHeaders.ends_with("\r\n\r\n"));
  EXPECT_EQ(rawHeaders.find("302"), std::string::npos);
  EXPECT_EQ(location, rawHeaders);  // no location line; Content-Location does not count
  EXPECT_EQ(responseCookies, "s=2;t=3");
  EXPECT_EQ(cookies, "s=2; t=3; a=1");
}

TEST_F(FetchTest, ARedirectLoopEndsAfterTheRedirectLimit) {
  WebSettings settings = Settings();
  settings.maxRedirects = 3;
  SetWebSettings(settings);
  // The first request plus 3 followed redirects makes 4 requests. The fourth 302 ends the fetch
  // with an empty result and an empty rawHeaders.
  RawHttpServer server(HttpResponse(302, "again", {"Location: /loop"}));
  EXPECT_TRUE(FetchBytes(server.Url("/loop"), Params()).empty());
  EXPECT_EQ(server.RequestCount(), 4u);
  EXPECT_EQ(rawHeaders, "");
}

TEST_F(FetchTest, NoRedirectReportsTheRedirectItself) {
  RawHttpServer server(RedirectingSite);
  FetchParams params = Params();
  // With noRedirect set, the 302's own body, Location and cookie are reported, and cookies, empty
  // before, becomes "r=1".
  params.noRedirect = 1;
  EXPECT_EQ(Text(FetchBytes(server.Url("/start"), params)), "moved");
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(location, "/final");
  EXPECT_EQ(responseCookies, "r=1");
  EXPECT_EQ(cookies, "r=1");
  EXPECT_TRUE(rawHeaders.starts_with("HTTP/1.1 302 Found\r\n"));
}

TEST_F(FetchTest, ReadsHeaderBlocksLargerThanFiveThousandBytes) {
  // The Location and Set-Cookie lines come after the 8000-byte filler, so they are found only if
  // the whole head is read.
  RawHttpServer server(HttpResponse(
      302, "big", {"X-Filler: " + std::string(8000, 'f'), "Location: /far", "Set-Cookie: k=v"}));
  FetchParams params = Params();
  params.noRedirect = 1;
  EXPECT_EQ(Text(FetchBytes(server.Url("/"), params)), "big");
  EXPECT_GT(rawHeaders.size(), 8000u);
  EXPECT_EQ(location, "/far");
  EXPECT_EQ(responseCookies, "k=v");
}

// Our cap trips before libcurl's own (300 KB); the transfer fails and nothing is
// half-reported.
TEST_F(FetchTest, AHeaderBlockPastTheCapFailsTheTransfer) {
  // 1200 lines of about 1013 bytes make roughly 1.2 MB of head. cookies "a=1; b=deleted" ends as
  // "a=1": even a failed fetch drops cookies whose value is "deleted".
  std::vector<std::string> lines;
  for (int i = 0; i < 1200; ++i)
    lines.push_back("X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f'));
  RawHttpServer server(HttpResponse(200, "body", lines));
  cookies = "a=1; b=deleted";
  EXPECT_TRUE(FetchBytes(server.Url("/"), Params()).empty());
  EXPECT_EQ(rawHeaders, "");
  EXPECT_EQ(location, "");
  EXPECT_EQ(responseCookies, "");
  EXPECT_EQ(cookies, "a=1");
}

TEST_F(FetchTest, DecodesAUtf8Page) {
  // "中文页" in UTF-8 on the wire, code page 936 in the result.
  RawHttpServer server(HttpResponse(200, "\xE4\xB8\xAD\xE6\x96\x87\xE9\xA1\xB5"));
  EXPECT_EQ(FetchText(server.Url("/")), "中文页");
}

TEST_F(FetchTest, ARefusedConnectionGivesTheFailureResult) {
  nf_test::RefusingPort port;
  // On failure, cookies are still trimmed around "=" and the ones with the value "deleted" are
  // dropped, giving "a=1".
  cookies = "a = 1; x=deleted";
  headers = "X-Mine: 1";
  location = "";
  EXPECT_TRUE(FetchBytes(port.Url("/"), Params(1, "b=2")).empty());
  EXPECT_EQ(rawHeaders, "");
  EXPECT_EQ(location, "");
  EXPECT_EQ(responseCookies, "");
  EXPECT_EQ(cookies, "a=1");
  // Even without a connection, the sent header text and the POST body are written back, while the
  // reply outputs are cleared.
  EXPECT_TRUE(headers.starts_with("X-Mine: 1\r\nReferer: "));
  EXPECT_EQ(bodyBytes, ToBytes("b=2"));
}

struct StallRow {
  const char* name;
  CannedReply reply;
};

void PrintTo(const StallRow& row, std::ostream* out) { *out << row.name; }

// NoAnswer holds the connection before any byte, and MidBody holds it after 4 of the 100 announced
// bytes.
const StallRow kStallRows[] = {
    {"NoAnswer", {"", {}, CannedReply::Then::kHold}},
    {"MidBody",
     {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf", {}, CannedReply::Then::kHold}},
};

class FetchStalls : public FetchTest, public testing::WithParamInterface<StallRow> {};

TEST_P(FetchStalls, EndWithTheFailureResultAfterTheStallTime) {
  SetWebSettings(Settings(300));
  RawHttpServer server([reply = GetParam().reply](const RecordedRequest&) { return reply; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(FetchBytes(server.Url("/"), Params()).empty());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // With a 300 ms window, the 250 ms floor leaves room for timer slack. The 10 s ceiling shows the
  // stall rule ended the fetch, not some longer timeout.
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_EQ(rawHeaders, "");
}

INSTANTIATE_TEST_SUITE_P(Stalls, FetchStalls, testing::ValuesIn(kStallRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, AbortFromAnotherThreadEndsTheTransfer) {
  // A 60 s window means only the abort, set after 200 ms, can end this fetch within the 10 s the
  // test allows.
  SetWebSettings(Settings(60'000));
  RawHttpServer server(CannedReply{"", {}, CannedReply::Then::kHold});
  std::atomic<bool> abort{false};
  std::thread aborter([&abort] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abort = true;
  });
  FetchParams params = Params();
  params.abort = &abort;
  const auto start = std::chrono::steady_clock::now();
  const Bytes body = FetchBytes(server.Url("/"), params);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  aborter.join();
  EXPECT_TRUE(body.empty());
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(FetchTest, AProxyCarriesPlainHttpRequests) {
  RawHttpServer origin(HttpResponse(200, "via proxy"));
  nf_test::RecordingProxy proxy;
  const std::string url = origin.Url("/p?q=1");
  FetchParams params = Params();
  params.proxy = proxy.HostPort();
  EXPECT_EQ(Text(FetchBytes(url, params)), "via proxy");

  ASSERT_EQ(proxy.RequestCount(), 1u);
  const RecordedRequest seen = proxy.Requests()[0];
  // Through a proxy the request line carries the full URL, while Host still names the origin's
  // host and port.
  EXPECT_EQ(seen.RequestLine(), "GET " + url + " HTTP/1.1");
  // Cutting off the request line leaves the head starting with "\r\nHost:", which ExpectedHead
  // with an empty request line reproduces.
  EXPECT_EQ(seen.head.substr(seen.RequestLine().size()),
            ExpectedHead("", origin, kDefaultAgent, headers));
  EXPECT_EQ(origin.RequestCount(), 1u);
}

TEST_F(FetchTest, AnEmptyProxyMeansDirect) {
  RawHttpServer origin(HttpResponse(200, "direct"));
  nf_test::RecordingProxy unused;
  FetchParams params = Params();
  params.proxy = "";
  EXPECT_EQ(Text(FetchBytes(origin.Url("/"), params)), "direct");
  EXPECT_EQ(origin.Requests().at(0).RequestLine(), "GET / HTTP/1.1");
  EXPECT_EQ(unused.RequestCount(), 0u);
}

TEST_F(FetchTest, CallsOnSeveralThreadsAtOnceStayApart) {
  RawHttpServer server([](const RecordedRequest& request) {
    const std::string line = request.RequestLine();
    // For "GET /3-1 HTTP/1.1", this takes the text from index 4 up to the next space, giving
    // "/3-1".
    const std::string path = line.substr(4, line.find(' ', 4) - 4);
    return CannedReply{HttpResponse(200, "page " + path, {"Set-Cookie: p=" + path.substr(1)})};
  });
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 6;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        // Each thread has its own cookie string. A correct result is the server's p cookie first,
        // then the thread's own.
        std::string threadCookies = "own=" + id;
        FetchParams params;
        params.cookies = &threadCookies;
        const std::string page = FetchText(server.Url("/" + id), params);
        if (page != "page /" + id || threadCookies != "p=" + id + "; own=" + id) {
          // Each thread appends only to its own slot in failures, and the slots are checked after
          // every thread is joined.
          failures[t] += id + ": " + page + " / " + threadCookies + "\n";
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  // 8 threads times 6 calls each must reach the server as exactly 48 requests.
  EXPECT_EQ(server.RequestCount(), static_cast<size_t>(kThreads * kCallsEach));
}

}  // namespace

namespace {

// Why a page failed: every kind FetchBytes can report, each from a server that causes it.
struct FailureRow {
  const char* name;
  std::function<CannedReply(const RecordedRequest&)> reply;
  std::function<void(WebSettings&)> settings;  // shortened limits for the row
  TransferFailure kind;
  long httpStatus;
  // The detail must start with detailStart, and an empty detailStart matches any detail.
  std::string detailStart;  // "" when any detail will do
};

void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

// The head goes out in one burst, then the body follows in pieces of piece bytes every gapMs.
CannedReply Trickle(const std::string& head, size_t bodyBytes, size_t piece, long gapMs) {
  CannedReply reply{head + std::string(bodyBytes, 'p')};
  reply.burstBytes = head.size();
  reply.pieceBytes = piece;
  reply.pieceGap = std::chrono::milliseconds(gapMs);
  return reply;
}

// Wraps one fixed reply as a handler that returns a copy for every request.
std::function<CannedReply(const RecordedRequest&)> Always(CannedReply reply) {
  return [reply](const RecordedRequest&) { return reply; };
}

// SteadyButLongPageTimesOut sends 4096 bytes every 20 ms, about 200 KB/s, so 10 MB would take
// about 50 s. The 300 ms page timeout ends it long before, and the steady flow never trips the 2 s
// stall window. OneHeaderLinePastLibcurlsLineCap shows that one oversized line is reported as
// kHeadersTooLarge too. NothingAtAll, a close with no bytes, is kOther with status 0.
const FailureRow kFailureRows[] = {
    {"ErrorStatusIsNoFailure",
     Always({HttpResponse(404, "gone")}),
     {},
     TransferFailure::kNone,
     404,
     ""},
    {"TrickleStalls",
     Always(Trickle("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 100, 1, 100)),
     [](WebSettings& s) { s.stallWindowMs = 300; }, TransferFailure::kStalled, 200,
     "received fewer than 1024 bytes in 0.3 s"},
    {"NoAnswerStalls", Always({"", {}, CannedReply::Then::kHold}),
     [](WebSettings& s) { s.stallWindowMs = 300; }, TransferFailure::kStalled, 0, "received"},
    {"SteadyButLongPageTimesOut",
     Always(Trickle("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n", 10'000'000, 4096, 20)),
     [](WebSettings& s) { s.pageTimeoutMs = 300; }, TransferFailure::kTimedOut, 200,
     "not done within 0.3 s"},
    {"AnnouncedPageTooLarge",
     Always({"HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", {}, CannedReply::Then::kHold}),
     [](WebSettings& s) { s.maxPageBytes = 1000; }, TransferFailure::kTooLarge, 200, ""},
    {"StreamedPageTooLarge", Always({"HTTP/1.1 200 OK\r\n\r\n" + std::string(50'000, 'p')}),
     [](WebSettings& s) { s.maxPageBytes = 10'000; }, TransferFailure::kTooLarge, 200, ""},
    {"CutShort",
     Always({"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(10, 'x')}),
     {},
     TransferFailure::kCutShort,
     200,
     ""},
    {"RedirectLoop", Always({HttpResponse(302, "again", {"Location: /loop"})}),
     [](WebSettings& s) { s.maxRedirects = 3; }, TransferFailure::kTooManyRedirects, 302, ""},
    {"HeadPastTheCap",
     Always({HttpResponse(200, "body",
                          std::vector<std::string>(1200, "X-Filler: " + std::string(1000, 'f')))}),
     {},
     TransferFailure::kHeadersTooLarge,
     200,
     ""},
    {"OneHeaderLinePastLibcurlsLineCap",
     Always({HttpResponse(200, "body", {"X-Filler: " + std::string(150'000, 'f')})}),
     {},
     TransferFailure::kHeadersTooLarge,
     200,
     ""},
    {"NothingAtAll", Always({""}), {}, TransferFailure::kOther, 0, ""},
};

class FetchFailures : public FetchTest, public testing::WithParamInterface<FailureRow> {};

TEST_P(FetchFailures, SayWhyThePageFailed) {
  const FailureRow& row = GetParam();
  // Settings(2000) sets a 2 s stall window for every row, and each row's own function then
  // shortens the one limit it tests.
  WebSettings settings = Settings(2000);
  if (row.settings) row.settings(settings);
  SetWebSettings(settings);
  RawHttpServer server(row.reply);
  // Every field starts with a wrong value, so each must be written, including the empty detail on
  // success.
  FetchFailure failure{TransferFailure::kOther, "stale", -1};
  FetchParams params = Params();
  params.failure = &failure;
  // Every row uses /loop; only RedirectLoop's Location points back to it.
  const Bytes body = FetchBytes(server.Url("/loop"), params);
  EXPECT_EQ(failure.kind, row.kind) << failure.detail;
  EXPECT_EQ(failure.httpStatus, row.httpStatus);
  if (row.kind == TransferFailure::kNone) {
    EXPECT_EQ(failure.detail, "");
    EXPECT_FALSE(body.empty());
  } else {
    EXPECT_TRUE(failure.detail.starts_with(row.detailStart)) << failure.detail;
    EXPECT_NE(failure.detail, "");
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(rawHeaders, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FetchFailures, testing::ValuesIn(kFailureRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, ASlowButSteadyPageIsNotAStall) {
  SetWebSettings(Settings(300));
  // 49152 bytes are 12 pieces of 4096, one every 50 ms. That is about 24 KB per 300 ms window,
  // well above the stall threshold.
  RawHttpServer server(
      Always(Trickle("HTTP/1.1 200 OK\r\nContent-Length: 49152\r\n\r\n", 49152, 4096, 50)));
  FetchFailure failure;
  FetchParams params = Params();
  params.failure = &failure;
  EXPECT_EQ(FetchBytes(server.Url("/"), params).size(), 49152u);
  EXPECT_EQ(failure.kind, TransferFailure::kNone) << failure.detail;
}

TEST_F(FetchTest, ARefusedConnectionIsAConnectFailure) {
  nf_test::RefusingPort port;
  FetchFailure failure;
  FetchParams params;
  params.failure = &failure;
  EXPECT_TRUE(FetchBytes(port.Url("/"), params).empty());
  EXPECT_EQ(failure.kind, TransferFailure::kConnect);
  EXPECT_EQ(failure.httpStatus, 0);
}

TEST_F(FetchTest, AnAbortIsReportedAsSuch) {
  RawHttpServer server(CannedReply{"", {}, CannedReply::Then::kHold});
  // The flag is already set before the call, so the fetch ends as kAborted without waiting for the
  // held connection.
  std::atomic<bool> abort{true};
  FetchFailure failure;
  FetchParams params;
  params.abort = &abort;
  params.failure = &failure;
  EXPECT_TRUE(FetchBytes(server.Url("/"), params).empty());
  EXPECT_EQ(failure.kind, TransferFailure::kAborted);
}

TEST(TransferFailureWords, EveryKindHasItsOwnWords) {
  std::set<std::string_view> seen;
  // Casts each integer from 0 up to kOther's value. Each set of words must be non-empty, and
  // insert().second is false for a repeat.
  for (int kind = 0; kind <= static_cast<int>(TransferFailure::kOther); ++kind) {
    const std::string_view words = TransferFailureWords(static_cast<TransferFailure>(kind));
    EXPECT_FALSE(words.empty());
    EXPECT_TRUE(seen.insert(words).second) << words;
  }
}

}  // namespace
