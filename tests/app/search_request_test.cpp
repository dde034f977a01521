// One attempt's post against the demo site, and which answers reach the shared page.
#include "app/search_request.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "demo/demo_site.h"
#include "tests/support/raw_http_server.h"
#include "text/code_page.h"

namespace {

class SearchRequestOnDemo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(demo_.Start()); }

  DemoSite demo_;
  SearchPage slot_;
};

TEST_F(SearchRequestOnDemo, PostsTheFormAndHandsTheAnswerToItsSearch) {
  const std::uint64_t search = slot_.BeginSearch();
  const std::string page = SearchRequest(slot_, {demo_.HostPort(), "西游", search});
  EXPECT_NE(page.find(GbkToUtf8("西游")), std::string::npos);  // the body as the site sent it
  EXPECT_EQ(slot_.Read(), page);
  EXPECT_EQ(demo_.SearchBodies(), std::vector<std::string>{SearchBody("西游")});
}

TEST_F(SearchRequestOnDemo, AnAnswerArrivingAfterTheNextSearchBeganIsDropped) {
  demo_.SetDelay(300);
  const SearchAttempt earlier{demo_.HostPort(), "西游", slot_.BeginSearch()};
  std::string page;
  std::thread worker([&] { page = SearchRequest(slot_, earlier); });
  slot_.BeginSearch();
  worker.join();
  EXPECT_NE(page, "");          // the site did answer
  EXPECT_EQ(slot_.Read(), "");  // but not to the search that runs now
}

TEST_F(SearchRequestOnDemo, AFailedAttemptLeavesTheAnswerOfAnotherAttempt) {
  const std::uint64_t search = slot_.BeginSearch();
  const std::string page = SearchRequest(slot_, {demo_.HostPort(), "西游", search});
  nf_test::RefusingPort refusing;
  const std::string host = "127.0.0.1:" + std::to_string(refusing.Port());
  EXPECT_EQ(SearchRequest(slot_, {host, "西游", search}), "");
  EXPECT_EQ(slot_.Read(), page);
}

// A body whose text is empty (it decodes up to its first zero byte) is no answer either.
TEST(SearchRequest, ABodyWithoutTextIsNoAnswer) {
  struct Case {
    std::string body;
    bool answer;
  };
  const Case cases[] = {{std::string("\0<html>", 7), false},
                        {"", false},
                        {"\xE4\xB6\xAE", true},  // "䶮", which comes as "?"
                        {"<html>", true}};
  for (const Case& c : cases) {
    nf_test::RawHttpServer server(nf_test::HttpResponse(200, c.body));
    SearchPage slot;
    const std::uint64_t search = slot.BeginSearch();
    slot.Deliver(search, "earlier");
    const std::string page = SearchRequest(slot, {server.HostPort(), "西游", search});
    EXPECT_EQ(page, c.answer ? c.body : "") << c.body;
    EXPECT_EQ(slot.Read(), c.answer ? c.body : "earlier") << c.body;
  }
}

}  // namespace
