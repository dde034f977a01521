// HTTPS against a local TLS server whose certificate the test CA signed; the CA file reaches
// the transfers through the settings.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/raw_http_server.h"
#include "tests/support/recording_proxy.h"
#include "tests/support/tls_http_server.h"
#include "tests/web/transfer_failure_printer.h"
#include "tests/web/web_test_settings.h"
#include "web/download_whole.h"
#include "web/fetch.h"
#include "web/url_parts.h"

namespace {

// Folder named by the build's NF_WEB_TEST_DATA definition; the server certificate, its key and the
// test CA file are read from it.
const std::string kDataDir = NF_WEB_TEST_DATA;

// Returns the value of the first header whose name equals `name` exactly, letter case included, or
// "" when the request has none, so a missing header and an empty one look the same.
std::string Header(const nf_test::TlsRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return "";
}

// Each test gets its own TLS server that answers "secret page" with the certificate from the data
// folder; SetUp then installs settings naming the test CA, so fetches accept that certificate
// unless a test installs other settings.
class TlsTest : public ShortTimeouts {
 protected:
  nf_test::TlsHttpServer server{kDataDir + "/server_cert.pem", kDataDir + "/server_key.pem",
                                "secret page"};

  void SetUp() override {
    ShortTimeouts::SetUp();
    // A server that failed to start would make every later expectation fail for the wrong reason,
    // so the test stops here.
    ASSERT_TRUE(server.Running());
    // Starts from the short timeouts of ShortTimeouts and adds only the CA file;
    // ShortTimeouts::TearDown puts default settings back afterwards.
    WebSettings settings = Settings();
    settings.caFile = kDataDir + "/test_ca.pem";
    SetWebSettings(settings);
  }

  std::string Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(server.Port()) + path;
  }
};

// The scheme is read case-insensitively: with no port in the address, both spellings give 443.
TEST_F(TlsTest, CapitalSchemeMeansTlsOnPort443ByDefault) {
  EXPECT_EQ(UrlPort("HTTPS://example.org/x"), 443);
  EXPECT_EQ(UrlPort("HtTpS://example.org"), 443);
}

TEST_F(TlsTest, CapitalSchemeWithExplicitPortTalksTls) {
  const std::string url = Url("HTTPS", "/secure?x=1");
  std::string headers;
  FetchParams params;
  params.headers = &headers;
  EXPECT_EQ(FetchText(url, params), "secret page");

  // The server records each request it decoded; exactly one entry means a single TLS exchange
  // carried the fetch.
  ASSERT_EQ(server.Requests().size(), 1u);
  const nf_test::TlsRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/secure?x=1");
  // The fetch sends its own address as Referer, alongside the fixed User-Agent and Accept-Language
  // values checked next.
  EXPECT_EQ(Header(request, "Referer"), url);
  EXPECT_TRUE(Header(request, "User-Agent").starts_with("Mozilla/4.0 (compatible; MSIE 9.0;"));
  EXPECT_EQ(Header(request, "Accept-Language"), "zh-cn");
}

TEST_F(TlsTest, PostOverTls) {
  FetchParams params;
  params.method = 1;
  params.bodyText = "k=v";
  // Method 1 is expected to reach the server as POST, with the body text unchanged.
  EXPECT_EQ(FetchText(Url("https", "/form"), params), "secret page");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "POST");
  EXPECT_EQ(server.Requests()[0].body, "k=v");
}

// Settings() alone carries no caFile, so the server's certificate cannot be verified.
TEST_F(TlsTest, WithoutTheCaFileTheCertificateIsRefusedAsATlsFailure) {
  SetWebSettings(Settings());
  FetchFailure failure;
  FetchParams params;
  params.failure = &failure;
  EXPECT_EQ(FetchText(Url("https", "/"), params), "");
  // The detail text is streamed so that a wrong kind also shows the transport's message.
  EXPECT_EQ(failure.kind, TransferFailure::kTls) << failure.detail;

  std::string address = Url("https", "/book.txt");
  // The whole-download path, given an empty request and callbacks, must report the same kind in
  // its status.
  const DownloadStatus status = DownloadWhole(address, DownloadRequest{}, DownloadCallbacks{});
  EXPECT_EQ(status.failure, TransferFailure::kTls) << status.error;
  // The empty request list shows that neither call got past the handshake.
  EXPECT_TRUE(server.Requests().empty());
}

// The plain server answers 302 with the https address; FetchText follows it across schemes and the
// TLS server sees the target /moved.
TEST_F(TlsTest, PlainHttpMayBeRedirectedToHttps) {
  nf_test::RawHttpServer plain(
      nf_test::HttpResponse(302, "", {"Location: " + Url("https", "/moved")}));
  EXPECT_EQ(FetchText(plain.Url("/")), "secret page");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/moved");
}

// The proxy counts requests; zero means the https fetch went straight to the server even though a
// proxy was set.
TEST_F(TlsTest, AProxyIsNotUsedForHttps) {
  nf_test::RecordingProxy proxy;
  FetchParams params;
  params.proxy = proxy.HostPort();
  EXPECT_EQ(FetchText(Url("https", "/"), params), "secret page");
  EXPECT_EQ(proxy.RequestCount(), 0u);
}

// The proxy serves plain HTTP only, so a proxied request may not be led to https: the call
// fails rather than send the https request through the proxy.
TEST_F(TlsTest, AProxiedRequestIsNotRedirectedToHttps) {
  nf_test::RawHttpServer plain(
      nf_test::HttpResponse(302, "", {"Location: " + Url("https", "/moved")}));
  nf_test::RecordingProxy proxy;
  FetchParams params;
  params.proxy = proxy.HostPort();
  // An empty text is the failure; the proxy saw only the first plain request, and the TLS server
  // saw none.
  EXPECT_EQ(FetchText(plain.Url("/"), params), "");
  EXPECT_EQ(proxy.RequestCount(), 1u);
  EXPECT_TRUE(server.Requests().empty());
}

// DownloadWhole takes the address by reference; an https address must come back unchanged, with
// status 200 and no transfer failure.
TEST_F(TlsTest, DownloadWholeUsesAnHttpsAddressUnchanged) {
  std::string address = Url("https", "/book.txt");
  const std::string before = address;
  DownloadStatus status;
  const Bytes body = DownloadWhole(address, &status);
  EXPECT_EQ(std::string(BytesView(body)), "secret page");
  EXPECT_EQ(address, before);
  EXPECT_EQ(status.httpStatus, 200);
  EXPECT_FALSE(status.transferFailed);
}

}  // namespace
