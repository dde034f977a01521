/*
 * Table tests for UrlHost, UrlPort, UrlPath and IsHttps over absolute addresses, addresses with no
 * scheme, empty input and an IPv4 address. Each row goes through five calls, so one row fixes the
 * host, the host with its port, the reduced domain, the port and the path together.
 */
#include "web/url_parts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct UrlRow {
  const char* url;
  const char* host;
  const char* hostWithPort;
  const char* domain;
  int port;
  const char* path;
};

// The worked examples; the last row is the sound reading of a scheme-less address whose query
// holds "http://": its own host, its own path.
void PrintTo(const UrlRow& row, std::ostream* out) { *out << '"' << row.url << '"'; }

const UrlRow kRows[] = {
    {"http://web.example.org/a/b?c=D", "web.example.org", "web.example.org", "example.org", 80,
     "/a/b?c=D"},
    {"HTTP://WEB.Example.ORG:8080/Path", "web.example.org", "web.example.org:8080", "example.org",
     8080, "/Path"},
    {"web.example.org", "web.example.org", "web.example.org", "example.org", 80, "/"},
    {"https://example.org", "example.org", "example.org", "example.org", 443, "/"},
    {"https://example.org:8443/x", "example.org", "example.org:8443", "example.org", 8443, "/x"},
    {"http://example.org:/x", "example.org", "example.org:", "example.org", 0, "/x"},
    {"example.org/go?u=http://other.example.net/", "example.org", "example.org", "example.org", 80,
     "/go?u=http://other.example.net/"},
    {"", "", "", "", 80, "/"},
    {"HTTPS://Example.org/Secure", "example.org", "example.org", "example.org", 443, "/Secure"},
    {"http://10.1.2.3:81/", "10.1.2.3", "10.1.2.3:81", "2.3", 81, "/"},
    // A host that also occurs inside the scheme is looked for after it.
    {"http://h/p", "h", "h", "h", 80, "/p"},
    {"https://s:99/q", "s", "s:99", "s", 99, "/q"},
};

class UrlPartsTable : public testing::TestWithParam<UrlRow> {};

// The second argument asks for the reduced domain and the third for the port to be kept, as the
// expected columns show.
TEST_P(UrlPartsTable, DissectsTheAddress) {
  const UrlRow& row = GetParam();
  EXPECT_EQ(UrlHost(row.url), row.host);
  EXPECT_EQ(UrlHost(row.url, false, true), row.hostWithPort);
  EXPECT_EQ(UrlHost(row.url, true), row.domain);
  EXPECT_EQ(UrlPort(row.url), row.port);
  EXPECT_EQ(UrlPath(row.url), row.path);
}

// No name generator is given, so cases are numbered and printed through the PrintTo above as
// quoted addresses.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, UrlPartsTable, testing::ValuesIn(kRows));

// The domain is reduced first and the port appended after it: web.example.org:8080 gives
// example.org:8080.
TEST(UrlParts, ReducesBeforeCuttingThePort) {
  EXPECT_EQ(UrlHost("http://web.example.org:8080/", true, true), "example.org:8080");
  EXPECT_EQ(UrlHost("http://web.example.org:8080/", true, false), "example.org");
}

// Digits after the colon are read until a non-digit, no digits give 0, and a value too large for
// int is clamped to 2147483647.
TEST(UrlParts, PortReadsDigitsUpToTheFirstOtherCharacter) {
  EXPECT_EQ(UrlPort("http://example.org:80abc/"), 80);
  EXPECT_EQ(UrlPort("http://example.org:abc/"), 0);
  EXPECT_EQ(UrlPort("http://example.org:99999999999999/"), 2147483647);
}

// Only the first five characters are compared, case-insensitively, so a leading space fails and
// "https" alone passes.
TEST(UrlParts, IsHttpsLooksAtTheFirstFiveCharactersInAnyCase) {
  EXPECT_TRUE(IsHttps("https://example.org/"));
  EXPECT_TRUE(IsHttps("HtTpS://example.org/"));
  EXPECT_TRUE(IsHttps("https"));
  EXPECT_TRUE(IsHttps("httpsexample.org"));  // five characters, not a scheme
  EXPECT_FALSE(IsHttps("http://example.org/"));
  EXPECT_FALSE(IsHttps("http"));
  EXPECT_FALSE(IsHttps(""));
  EXPECT_FALSE(IsHttps(" https://example.org/"));
}

// The host's letter case is folded, but the path and query keep theirs.
TEST(UrlParts, PathKeepsItsOwnLetterCaseAndQuery) {
  EXPECT_EQ(UrlPath("HTTP://Example.ORG/Dir/File.TXT?Q=A&b=C"), "/Dir/File.TXT?Q=A&b=C");
}

}  // namespace
