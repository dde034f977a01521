// The streaming DownloadWhole: what the callbacks see, the resume wire, the limits and the
// failure kinds, against local servers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/raw_http_server.h"
#include "tests/web/transfer_failure_printer.h"
#include "tests/web/web_test_settings.h"
#include "web/download_whole.h"

namespace {

using nf_test::CannedReply;
using nf_test::HttpResponse;
using nf_test::RawHttpServer;
using nf_test::RecordedRequest;

// Everything the callbacks were handed.
struct Recorder {
  std::vector<DownloadResponse> heads;
  std::string data;
  int chunks = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

  DownloadCallbacks Callbacks() {
    DownloadCallbacks callbacks;
    callbacks.onResponse = [this](const DownloadResponse& head) {
      heads.push_back(head);
      return true;
    };
    callbacks.onData = [this](std::string_view chunk) {
      data.append(chunk);
      ++chunks;
      return true;
    };
    callbacks.onProgress = [this](std::uint64_t received, std::uint64_t total) {
      progress.emplace_back(received, total);
      return true;
    };
    return callbacks;
  }
};

// The head of a reply, then its body dripping out `piece` bytes every `gapMs`.
CannedReply Paced(const std::string& head, const std::string& body, size_t piece, long gapMs) {
  CannedReply reply{head + body};
  reply.burstBytes = head.size();
  reply.pieceBytes = piece;
  reply.pieceGap = std::chrono::milliseconds(gapMs);
  return reply;
}

std::string Head(int status, const std::vector<std::string>& lines) {
  const std::string whole = HttpResponse(status, "", lines, false);
  return whole;
}

class DownloadStreamTest : public ShortTimeouts {
 protected:
  Recorder recorder;

  // The address is taken by value because DownloadWhole writes a scheme back into it (see the last
  // test), so the caller's string stays as it was.
  DownloadStatus Download(std::string address, const DownloadRequest& request = {}) {
    return DownloadWhole(address, request, recorder.Callbacks());
  }

  // An empty validator makes the request carry the Range line alone, with no If-Range.
  static DownloadRequest Resume(std::uint64_t from, std::string validator) {
    DownloadRequest request;
    request.resumeFrom = from;
    request.validator = std::move(validator);
    return request;
  }
};

TEST_F(DownloadStreamTest, WithoutAResumeTheWireIsOneBareGet) {
  RawHttpServer server(HttpResponse(200, "whole"));
  const DownloadStatus status = Download(server.Url("/f.txt"));
  EXPECT_EQ(status.failure, TransferFailure::kNone);
  EXPECT_EQ(recorder.data, "whole");
  EXPECT_EQ(server.Requests().at(0).Raw(),
            "GET /f.txt HTTP/1.1\r\nHost: " + server.HostPort() + "\r\n\r\n");
}

TEST_F(DownloadStreamTest, AResumeAddsRangeAndIfRangeAndNothingElse) {
  RawHttpServer server(HttpResponse(206, "fghij", {"Content-Range: bytes 5-9/10"}));
  Download(server.Url("/f.txt"), Resume(5, "\"v1\""));
  EXPECT_EQ(server.Requests().at(0).Raw(), "GET /f.txt HTTP/1.1\r\nHost: " + server.HostPort() +
                                               "\r\nRange: bytes=5-\r\nIf-Range: \"v1\"\r\n\r\n");
}

TEST_F(DownloadStreamTest, AResumeWithoutAValidatorSendsTheRangeAlone) {
  RawHttpServer server(HttpResponse(206, "fghij", {"Content-Range: bytes 5-9/10"}));
  Download(server.Url("/f.txt"), Resume(5, ""));
  EXPECT_EQ(server.Requests().at(0).Raw(),
            "GET /f.txt HTTP/1.1\r\nHost: " + server.HostPort() + "\r\nRange: bytes=5-\r\n\r\n");
}

// Content-Range 5-9/10 gives rangeStart 5 and length 5 of a 10-byte whole. Progress ends at (10,
// 10) because received counts the 5 resumed bytes plus the 5 read. bodyBytes counts only the 5
// that arrived.
TEST_F(DownloadStreamTest, A206IsTheRestFromTheAskedByteWithProgressOverTheWhole) {
  RawHttpServer server(HttpResponse(206, "fghij",
                                    {"Content-Range: bytes 5-9/10", "ETag: \"v1\"",
                                     "Last-Modified: Sat, 01 Jan 2000 10:00:00 GMT"}));
  const DownloadStatus status = Download(server.Url("/f.txt"), Resume(5, "\"v1\""));

  EXPECT_EQ(status.failure, TransferFailure::kNone);
  EXPECT_FALSE(status.transferFailed);
  EXPECT_EQ(status.httpStatus, 206);
  ASSERT_EQ(recorder.heads.size(), 1u);
  const DownloadResponse& head = recorder.heads[0];
  EXPECT_EQ(head.httpStatus, 206);
  EXPECT_TRUE(head.partial);
  EXPECT_EQ(head.rangeStart, 5u);
  EXPECT_EQ(head.length, 5u);
  EXPECT_EQ(head.etag, "\"v1\"");
  EXPECT_EQ(head.lastModified, "Sat, 01 Jan 2000 10:00:00 GMT");
  EXPECT_EQ(recorder.data, "fghij");
  EXPECT_EQ(recorder.progress.back(), std::make_pair(std::uint64_t{10}, std::uint64_t{10}));
  EXPECT_EQ(status.bodyBytes, 5u);
  EXPECT_TRUE(status.response.partial);
  EXPECT_EQ(status.response.etag, "\"v1\"");
}

// On a 200 the resume is dropped: partial is false, rangeStart is 0, the data is the whole
// resource from byte 0, and progress runs over all 10 bytes.
TEST_F(DownloadStreamTest, A200ToAResumeIsTheWholeResourceAgain) {
  RawHttpServer server(HttpResponse(200, "ABCDEFGHIJ", {"ETag: \"v2\""}));
  const DownloadStatus status = Download(server.Url("/f.txt"), Resume(5, "\"v1\""));

  EXPECT_EQ(status.failure, TransferFailure::kNone);
  ASSERT_EQ(recorder.heads.size(), 1u);
  EXPECT_FALSE(recorder.heads[0].partial);
  EXPECT_EQ(recorder.heads[0].rangeStart, 0u);
  EXPECT_EQ(recorder.heads[0].etag, "\"v2\"");
  EXPECT_EQ(recorder.data, "ABCDEFGHIJ");
  EXPECT_EQ(recorder.progress.back(), std::make_pair(std::uint64_t{10}, std::uint64_t{10}));
}

// A reply to a resume from byte 5 that is neither the asked rest nor the whole resource. status is
// the code the failed transfer must still report.
struct RefusedRow {
  const char* name;
  std::string reply;
  long status;
};

void PrintTo(const RefusedRow& row, std::ostream* out) { *out << row.name; }

// A 206 must start at the asked byte and carry Content-Range, so the rows from byte 4 and without
// a range count as refusals just like 416, 404 and 500. A 302 without Location cannot be followed.
const RefusedRow kRefusedRows[] = {
    {"RangeNotSatisfiable", HttpResponse(416, "", {"Content-Range: bytes */10"}), 416},
    {"NotFound", HttpResponse(404, "gone"), 404},
    {"ServerError", HttpResponse(500, "oops"), 500},
    {"RangeFromAnotherByte", HttpResponse(206, "efghij", {"Content-Range: bytes 4-9/10"}), 206},
    {"PartWithoutARange", HttpResponse(206, "fghij"), 206},
    {"RedirectWithoutLocation", HttpResponse(302, "where?"), 302},
};

class ResumeAnswers : public DownloadStreamTest, public testing::WithParamInterface<RefusedRow> {};

// These fail as kOther before onResponse runs, so no head and no byte reach the callbacks, yet
// httpStatus still holds the server's code.
TEST_P(ResumeAnswers, OtherThanTheRestOrTheWholeFailBeforeTheirBody) {
  RawHttpServer server(GetParam().reply);
  const DownloadStatus status = Download(server.Url("/f.txt"), Resume(5, "\"v1\""));
  EXPECT_EQ(status.failure, TransferFailure::kOther);
  EXPECT_TRUE(status.transferFailed);
  EXPECT_NE(status.error, "");
  EXPECT_EQ(status.httpStatus, GetParam().status);
  EXPECT_TRUE(recorder.heads.empty());
  EXPECT_EQ(recorder.data, "");
  EXPECT_EQ(status.bodyBytes, 0u);
}

// The name generator uses row.name, so each instance is reported under its row's name.
INSTANTIATE_TEST_SUITE_P(Statuses, ResumeAnswers, testing::ValuesIn(kRefusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

// In contrast to ResumeAnswers, without a resume a 404 is not a transfer failure: its head and
// body go to the callbacks like a 200's.
TEST_F(DownloadStreamTest, WithoutAResumeAnErrorPageIsHandedOnLikeAnyBody) {
  RawHttpServer server(HttpResponse(404, "no such book"));
  const DownloadStatus status = Download(server.Url("/f.txt"));
  EXPECT_EQ(status.failure, TransferFailure::kNone);
  EXPECT_EQ(status.httpStatus, 404);
  ASSERT_EQ(recorder.heads.size(), 1u);
  EXPECT_EQ(recorder.heads[0].httpStatus, 404);
  EXPECT_EQ(recorder.data, "no such book");
}

// The 302 carries its own ETag, and the test proves it never reaches onResponse; only the final
// 200's head does, once.
TEST_F(DownloadStreamTest, TheHeadComesOnceAndIsTheFinalOneOfARedirectChain) {
  RawHttpServer server([](const RecordedRequest& request) {
    if (request.RequestLine().starts_with("GET /old ")) {
      return CannedReply{HttpResponse(302, "moved", {"Location: /new", "ETag: \"hop\""})};
    }
    return CannedReply{HttpResponse(200, "book", {"ETag: \"final\""})};
  });
  const DownloadStatus status = Download(server.Url("/old"));
  ASSERT_EQ(recorder.heads.size(), 1u);
  EXPECT_EQ(recorder.heads[0].httpStatus, 200);
  EXPECT_EQ(recorder.heads[0].etag, "\"final\"");
  EXPECT_EQ(recorder.data, "book");
  EXPECT_EQ(status.response.etag, "\"final\"");
}

// A 204 with no body still makes one onResponse call, and onData is never called.
TEST_F(DownloadStreamTest, AnAnswerWithoutBodyStillHasItsHeadHandedOn) {
  RawHttpServer server(HttpResponse(204, "", {}, false));
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kNone);
  ASSERT_EQ(recorder.heads.size(), 1u);
  EXPECT_EQ(recorder.heads[0].httpStatus, 204);
  EXPECT_EQ(recorder.chunks, 0);
}

TEST_F(DownloadStreamTest, TheBodyArrivesInOrderInChunksNeverWhole) {
  // 4 << 20 is 4 MiB. Each byte is i * 31 / 7 truncated to char, so the content varies along the
  // body and a reordered or dropped chunk changes it.
  std::string served(4 << 20, '\0');
  for (size_t i = 0; i < served.size(); ++i) served[i] = static_cast<char>(i * 31 / 7);
  RawHttpServer server(HttpResponse(200, served));
  const DownloadStatus status = Download(server.Url("/big"));
  EXPECT_EQ(status.failure, TransferFailure::kNone);
  // EXPECT_TRUE on == keeps a mismatch from printing two 4 MiB strings.
  EXPECT_TRUE(recorder.data == served);
  EXPECT_GT(recorder.chunks, 1);
  EXPECT_EQ(status.bodyBytes, served.size());
}

TEST_F(DownloadStreamTest, ATrickleFailsAsStalledAfterOneWindow) {
  // Settings(300) gives a 300 ms window, which the expected message reports as "0.3 s".
  SetWebSettings(Settings(300));
  // At one byte every 100 ms, at most about 3 bytes arrive in a 300 ms window, far under 1024, so
  // the transfer stalls with under 10 bytes received.
  RawHttpServer server(Paced(Head(200, {"Content-Length: 100"}), std::string(100, 't'), 1, 100));
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kStalled);
  EXPECT_EQ(status.error, "received fewer than 1024 bytes in 0.3 s");
  EXPECT_LT(recorder.data.size(), 10u);
}

TEST_F(DownloadStreamTest, ASlowButSteadyStreamIsNotAStall) {
  SetWebSettings(Settings(300));
  // 20 pieces of 4096 bytes, one every 50 ms, is about 24576 bytes per 300 ms window, well over
  // the 1024 needed. The whole body takes about one second, longer than one window.
  const std::string body(20 * 4096, 's');
  RawHttpServer server(
      Paced(Head(200, {"Content-Length: " + std::to_string(body.size())}), body, 4096, 50));
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kNone) << status.error;
  EXPECT_EQ(recorder.data.size(), body.size());
}

TEST_F(DownloadStreamTest, AFirstAnswerLaterThanTheWindowIsAStall) {
  SetWebSettings(Settings(300));
  // An empty reply followed by a hold means no head ever arrives. The stall rule also covers
  // waiting for the first answer, and httpStatus stays 0.
  RawHttpServer server(CannedReply{"", {}, CannedReply::Then::kHold});
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kStalled);
  EXPECT_EQ(status.httpStatus, 0);
  EXPECT_TRUE(recorder.heads.empty());
}

// settingsLimit goes into maxBookBytes and requestLimit into request.maxBytes. A requestLimit of 0
// leaves the settings limit in force.
struct LimitRow {
  const char* name;
  std::uint64_t settingsLimit;
  std::uint64_t requestLimit;
  std::string head;  // what the server sends, then holds the connection open
  std::uint64_t resumeFrom;
};

void PrintTo(const LimitRow& row, std::ostream* out) { *out << row.name; }

// RangeStartCounts: a resume from byte 900 with 101 bytes reaches byte 1001, over the 1000 limit
// even though the part alone is small. LengthPastEveryNumber: a length too big for 64 bits must
// still come out as too large.
const LimitRow kAnnouncedRows[] = {
    {"OverTheSettingsLimit", 1000, 0, Head(200, {"Content-Length: 1001"}), 0},
    {"OverTheRequestLimit", 1 << 20, 1000, Head(200, {"Content-Length: 1001"}), 0},
    {"RangeStartCounts", 1000, 0,
     Head(206, {"Content-Range: bytes 900-1000/1001", "Content-Length: 101"}), 900},
    {"LengthPastEveryNumber", 1000, 0, Head(200, {"Content-Length: 99999999999999999999999"}), 0},
};

class AnnouncedLimits : public DownloadStreamTest, public testing::WithParamInterface<LimitRow> {};

// The server sends the head and then nothing: a transfer that waited for the body would end
// as stalled, not as too large.
TEST_P(AnnouncedLimits, FailAtOnceWithoutReadingTheBody) {
  WebSettings settings = Settings(2000);
  settings.maxBookBytes = GetParam().settingsLimit;
  SetWebSettings(settings);
  RawHttpServer server(CannedReply{GetParam().head, {}, CannedReply::Then::kHold});
  // resumeFrom is 0 in every row but RangeStartCounts, and the validator is always empty.
  DownloadRequest request = Resume(GetParam().resumeFrom, "");
  request.maxBytes = GetParam().requestLimit;
  const DownloadStatus status = Download(server.Url("/"), request);
  EXPECT_EQ(status.failure, TransferFailure::kTooLarge) << status.error;
  EXPECT_TRUE(recorder.heads.empty());
  EXPECT_EQ(recorder.data, "");
}

INSTANTIATE_TEST_SUITE_P(Heads, AnnouncedLimits, testing::ValuesIn(kAnnouncedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadStreamTest, ABodyGrowingPastTheLimitFailsWhenItDoes) {
  WebSettings settings = Settings();
  settings.maxBookBytes = 10'000;
  SetWebSettings(settings);
  // The 50,000 bytes run past the 10,000 limit. The transfer ends there, onData never sees more
  // than the limit, and bodyBytes matches what onData got.
  RawHttpServer server(Head(200, {}) + std::string(50'000, 'b'));  // no length: ends at close
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kTooLarge);
  EXPECT_LE(recorder.data.size(), 10'000u);
  EXPECT_EQ(status.bodyBytes, recorder.data.size());
}

// A request limit of 500 is used instead of the settings limit of 10, so the full 500 bytes are
// accepted.
TEST_F(DownloadStreamTest, TheRequestLimitWinsOverTheSettings) {
  WebSettings settings = Settings();
  settings.maxBookBytes = 10;
  SetWebSettings(settings);
  RawHttpServer server(HttpResponse(200, std::string(500, 'r')));
  DownloadRequest request;
  request.maxBytes = 500;
  EXPECT_EQ(Download(server.Url("/"), request).failure, TransferFailure::kNone);
  EXPECT_EQ(recorder.data.size(), 500u);
}

// 500 of the 1000 announced bytes then close: kCutShort, with the 200 status and the 500 delivered
// bytes both still reported.
TEST_F(DownloadStreamTest, ABodyShorterThanItsLengthIsCutShort) {
  RawHttpServer server(Head(200, {"Content-Length: 1000"}) + std::string(500, 'x'));
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kCutShort);
  EXPECT_EQ(status.httpStatus, 200);
  EXPECT_EQ(recorder.data.size(), 500u);
  EXPECT_EQ(status.bodyBytes, 500u);
}

TEST_F(DownloadStreamTest, TheAbortFlagEndsTheTransfer) {
  // Three of the 100 announced bytes and then a hold: only the abort flag can end this transfer.
  RawHttpServer server(
      CannedReply{Head(200, {"Content-Length: 100"}) + "abc", {}, CannedReply::Then::kHold});
  std::atomic<bool> abort{false};
  std::thread aborter([&abort] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    abort = true;
  });
  DownloadRequest request;
  request.abort = &abort;
  const DownloadStatus status = Download(server.Url("/"), request);
  // The thread is joined after the download, so the captured reference to abort stays valid for as
  // long as it is used.
  aborter.join();
  EXPECT_EQ(status.failure, TransferFailure::kAborted);
}

// Which callback says no, and what the transfer then says.
struct RefusalRow {
  const char* name;
  bool refuseHead;
  bool refuseData;
  bool refuseProgress;
  TransferFailure failure;
  int chunksSeen;
};

void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }

const RefusalRow kRefusalRows[] = {
    {"HeadRefused", true, false, false, TransferFailure::kRefusedByCaller, 0},
    {"DataRefused", false, true, false, TransferFailure::kSinkFailed, 1},
    {"ProgressSaysStop", false, false, true, TransferFailure::kAborted, 1},
};

class CallerRefusals : public DownloadStreamTest, public testing::WithParamInterface<RefusalRow> {};

TEST_P(CallerRefusals, EndTheTransferWithTheirOwnKind) {
  const RefusalRow& row = GetParam();
  // The body keeps coming for a while: only the refusal can end the transfer early.
  RawHttpServer server(
      Paced(Head(200, {"Content-Length: 40960"}), std::string(40960, 'c'), 4096, 50));
  int chunks = 0;
  DownloadCallbacks callbacks;
  // The lambdas hold row by reference. GetParam's row outlives this DownloadWhole call.
  callbacks.onResponse = [&row](const DownloadResponse&) { return !row.refuseHead; };
  callbacks.onData = [&](std::string_view) {
    ++chunks;
    return !row.refuseData;
  };
  callbacks.onProgress = [&row](std::uint64_t, std::uint64_t) { return !row.refuseProgress; };
  std::string address = server.Url("/");
  const DownloadStatus status = DownloadWhole(address, {}, callbacks);
  EXPECT_EQ(status.failure, row.failure);
  EXPECT_TRUE(status.transferFailed);
  EXPECT_EQ(chunks, row.chunksSeen);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, CallerRefusals, testing::ValuesIn(kRefusalRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Exceptions are returned as failure kinds, not thrown on: bad_alloc from onData reads as
// kTooLarge, and any other exception, here from onResponse, reads as kOther.
TEST_F(DownloadStreamTest, AnExceptionFromACallbackEndsTheTransferAndGoesNoFurther) {
  RawHttpServer server(HttpResponse(200, "body"));
  DownloadCallbacks noMemory;
  noMemory.onData = [](std::string_view) -> bool { throw std::bad_alloc(); };
  std::string address = server.Url("/");
  EXPECT_EQ(DownloadWhole(address, {}, noMemory).failure, TransferFailure::kTooLarge);

  DownloadCallbacks broken;
  broken.onResponse = [](const DownloadResponse&) -> bool { throw std::runtime_error("no"); };
  EXPECT_EQ(DownloadWhole(address, {}, broken).failure, TransferFailure::kOther);
}

TEST_F(DownloadStreamTest, AValidatorWithALineBreakIsNeverSent) {
  RawHttpServer server(HttpResponse(206, "x", {"Content-Range: bytes 5-5/6"}));
  // The validator holds CR LF. The request fails as kOther before any connection, so the server
  // records no request.
  const DownloadStatus status = Download(server.Url("/"), Resume(5, "\"v\"\r\nX-Evil: 1"));
  EXPECT_EQ(status.failure, TransferFailure::kOther);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(DownloadStreamTest, AHeadPastTheCapIsTooLarge) {
  // 400 lines of about 1010 bytes make a head of roughly 400 KB, past the cap. The transfer fails
  // as kHeadersTooLarge and onResponse never runs.
  RawHttpServer server(HttpResponse(
      200, "body", std::vector<std::string>(400, "X-Filler: " + std::string(1000, 'f'))));
  const DownloadStatus status = Download(server.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kHeadersTooLarge) << status.error;
  EXPECT_TRUE(recorder.heads.empty());
}

TEST_F(DownloadStreamTest, ARefusedConnectionIsAConnectFailure) {
  nf_test::RefusingPort port;
  // Nothing listens on the port, so the connect fails: kConnect, status 0 and a non-empty error.
  const DownloadStatus status = Download(port.Url("/"));
  EXPECT_EQ(status.failure, TransferFailure::kConnect);
  EXPECT_EQ(status.httpStatus, 0);
  EXPECT_NE(status.error, "");
}

TEST_F(DownloadStreamTest, TheAddressGetsItsSchemeWrittenBack) {
  RawHttpServer server(HttpResponse(200, "b"));
  std::string address = server.HostPort() + "/f";
  DownloadWhole(address, {}, recorder.Callbacks());
  EXPECT_EQ(address, "http://" + server.HostPort() + "/f");
}

}  // namespace
