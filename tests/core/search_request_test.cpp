// One attempt's post against real servers: the wire, and what counts as an answer.
#include "core/search_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/page_failure.h"
#include "demo/demo_site.h"
#include "tests/support/raw_http_server.h"
#include "text/code_page.h"
#include "web/web_settings.h"

namespace {

// Only the host is set; the path, the body and the other fields keep the built-in values.
SiteProfile ProfileFor(const std::string& host) {
  SiteProfile profile;
  profile.novelHost = host;
  return profile;
}

TEST(SearchRequest, PostsTheFormTheDemoSiteAnswers) {
  DemoSite demo;
  ASSERT_TRUE(demo.Start());
  const SiteProfile profile = ProfileFor(demo.HostPort());
  const SearchAnswer answer = SearchRequest(MakeSearchAttempt(profile, "西游", 1));
  EXPECT_NE(answer.body.find(GbkToUtf8("西游")), std::string::npos);  // the body as sent
  EXPECT_EQ(answer.failure, "");
  // The demo site recorded exactly one search body, equal to what SearchBody builds for the same
  // profile and keyword, so SearchRequest posted once.
  EXPECT_EQ(demo.SearchBodies(), std::vector<std::string>{SearchBody(profile, "西游")});
}

TEST(SearchRequest, TheWireCarriesTheProfilesPathAndBody) {
  // This server answers with status 200 and the body "<html>" and records each request it
  // receives.
  nf_test::RawHttpServer server(nf_test::HttpResponse(200, "<html>"));
  SiteProfile profile = ProfileFor(server.HostPort());
  profile.searchPath = "/find?k={keyword}";
  profile.searchBody = "kw={keyword}&x=1";
  EXPECT_EQ(SearchRequest(MakeSearchAttempt(profile, "小说", 1)).body, "<html>");
  const nf_test::RecordedRequest request = server.Requests().at(0);
  // The keyword goes into both the path and the body, percent-encoded byte by byte in each, and
  // the method stays POST even though the path carries a query.
  EXPECT_EQ(request.RequestLine(), "POST /find?k=%E5%B0%8F%E8%AF%B4 HTTP/1.1");
  EXPECT_EQ(request.body, "kw=%E5%B0%8F%E8%AF%B4&x=1");
}

// Any body the site sends is its answer, even one whose text is empty; only no body is none.
TEST(SearchRequest, AnyBodyIsAnAnswer) {
  // The three bodies are a NUL followed by markup, three raw high bytes, and plain markup; each
  // must come back byte for byte with no failure.
  for (const std::string& body :
       {std::string("\0<html>", 7), std::string("\xE4\xB6\xAE"), std::string("<html>")}) {
    nf_test::RawHttpServer server(nf_test::HttpResponse(200, body));
    const SearchAnswer answer =
        SearchRequest(MakeSearchAttempt(ProfileFor(server.HostPort()), "a", 1));
    EXPECT_EQ(answer.body, body);
    EXPECT_EQ(answer.failure, "");
  }
}

// A post that brings no page says why, in words the command line prints after the attempts.
TEST(SearchRequest, NoAnswerSaysWhy) {
  // Web settings are shared by the whole process, so the test saves them here and puts them back
  // at the end for later tests.
  const WebSettings saved = CurrentWebSettings();
  WebSettings settings = saved;
  // With a 1 MiB limit (1 << 20 bytes), a body one byte longer is over it.
  settings.maxPageBytes = std::uint64_t{1} << 20;
  SetWebSettings(settings);
  const std::string overLimit((1 << 20) + 1, 'x');
  nf_test::RawHttpServer empty(nf_test::HttpResponse(200, ""));
  nf_test::RawHttpServer notFound(nf_test::HttpResponse(404, ""));
  nf_test::RawHttpServer announced(nf_test::HttpResponse(200, overLimit));
  nf_test::RawHttpServer unannounced(nf_test::HttpResponse(200, overLimit, {}, false));
  nf_test::RefusingPort refusing;
  struct Case {
    const char* name;
    std::string host;
    std::string failure;  // the start of the words
  };
  const Case cases[] = {
      {"EmptyBody", empty.HostPort(), "the site sent an empty page"},
      {"EmptyNotFound", notFound.HostPort(), "the site sent an empty page (HTTP 404)"},
      {"AnnouncedPastTheLimit", announced.HostPort(), "the page is larger than 1 MiB"},
      {"SentPastTheLimit", unannounced.HostPort(), "the page is larger than 1 MiB"},
      {"Refused", "127.0.0.1:" + std::to_string(refusing.Port()),
       "could not connect to the server: "},
  };
  for (const Case& c : cases) {
    // The case name appears in any failure message from this iteration.
    SCOPED_TRACE(c.name);
    const SearchAnswer answer = SearchRequest(MakeSearchAttempt(ProfileFor(c.host), "a", 1));
    EXPECT_EQ(answer.body, "");
    // Only the start is compared, because the refused case's words continue after the colon with
    // text that is not checked.
    EXPECT_TRUE(answer.failure.starts_with(c.failure)) << answer.failure;
  }
  SetWebSettings(saved);
}

TEST(PageFailureWords, SayTheLimitInMiBOrBytes) {
  const WebSettings saved = CurrentWebSettings();
  WebSettings settings = saved;
  // The kind of failure stays the same throughout these checks; the limit changes between the two
  // checks, and the detail text changes for the memory check.
  const FetchFailure tooLarge{TransferFailure::kTooLarge, "the body grew past the limit", 200};
  settings.maxPageBytes = std::uint64_t{32} << 20;
  SetWebSettings(settings);
  // 32 << 20 bytes is a whole number of MiB, so it is said in MiB; 1000 is not, so it is said in
  // bytes.
  EXPECT_EQ(PageFailureWords(tooLarge), "the page is larger than 32 MiB");
  settings.maxPageBytes = 1000;
  SetWebSettings(settings);
  EXPECT_EQ(PageFailureWords(tooLarge), "the page is larger than 1000 bytes");
  SetWebSettings(saved);
  // With the detail "out of memory", the same too-large kind reads as not fitting in memory rather
  // than naming a limit.
  EXPECT_EQ(PageFailureWords({TransferFailure::kTooLarge, "out of memory", 200}),
            "the page did not fit in memory");
  // A stall gives fixed words, even with an empty detail and status 0.
  EXPECT_EQ(PageFailureWords({TransferFailure::kStalled, "", 0}), "the server stopped sending");
}

}  // namespace
