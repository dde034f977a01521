// One attempt's post against real servers: the wire, and what counts as an answer.
#include "core/search_request.h"

#include <gtest/gtest.h>

#include <string>

#include "demo/demo_site.h"
#include "tests/support/raw_http_server.h"
#include "text/code_page.h"

namespace {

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
  EXPECT_EQ(demo.SearchBodies(), std::vector<std::string>{SearchBody(profile, "西游")});
}

TEST(SearchRequest, TheWireCarriesTheProfilesPathAndBody) {
  nf_test::RawHttpServer server(nf_test::HttpResponse(200, "<html>"));
  SiteProfile profile = ProfileFor(server.HostPort());
  profile.searchPath = "/find?k={keyword}";
  profile.searchBody = "kw={keyword}&x=1";
  EXPECT_EQ(SearchRequest(MakeSearchAttempt(profile, "小说", 1)).body, "<html>");
  const nf_test::RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.RequestLine(), "POST /find?k=%E5%B0%8F%E8%AF%B4 HTTP/1.1");
  EXPECT_EQ(request.body, "kw=%E5%B0%8F%E8%AF%B4&x=1");
}

// Any body the site sends is its answer, even one whose text is empty; only no body is none.
TEST(SearchRequest, AnyBodyIsAnAnswer) {
  for (const std::string& body :
       {std::string("\0<html>", 7), std::string("\xE4\xB6\xAE"), std::string("<html>")}) {
    nf_test::RawHttpServer server(nf_test::HttpResponse(200, body));
    const SearchAnswer answer =
        SearchRequest(MakeSearchAttempt(ProfileFor(server.HostPort()), "a", 1));
    EXPECT_EQ(answer.body, body);
    EXPECT_EQ(answer.failure, "");
  }
  nf_test::RawHttpServer empty(nf_test::HttpResponse(200, ""));
  EXPECT_EQ(SearchRequest(MakeSearchAttempt(ProfileFor(empty.HostPort()), "a", 1)).body, "");
  nf_test::RefusingPort refusing;
  const SearchAnswer refused = SearchRequest(
      MakeSearchAttempt(ProfileFor("127.0.0.1:" + std::to_string(refusing.Port())), "a", 1));
  EXPECT_EQ(refused.body, "");
}

}  // namespace
