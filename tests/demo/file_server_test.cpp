// The demo site's file server as downloads meet it: validators, ranges and If-Range, the
// fault switches that break or replace a transfer, and the record of what it received. Raw
// sockets where the exact bytes matter, libcurl (DownloadWhole) where a real client does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "demo/file_validators.h"
#include "tests/support/short_web_limits.h"
#include "tests/support/socket_io.h"
#include "text/code_page.h"
#include "web/download_whole.h"
#include "web/web_settings.h"

namespace {

using namespace std::chrono_literals;

// A GET of `path` on a connection of its own, `headers` as extra lines ending in CR LF; the
// body as far as it came (up to Content-Length, or up to the close without one).
std::optional<nf_test::HttpMessage> RawGet(int port, std::string_view path,
                                           std::string_view headers = "") {
  // Nothing here ever sets `stop`, so only the reader's own end of the message or the 10 s bound
  // given below ends the wait.
  const std::atomic<bool> stop{false};
  nf_test::Socket socket = nf_test::ConnectLoopback(port);
  // A failed connect or send gives nullopt, so callers check has_value before they look at a
  // reply.
  if (!socket.Valid()) return std::nullopt;
  // Connection: close lets the server end the connection after one answer, so a body without
  // Content-Length can be read up to the close. The extra lines go before the blank line that ends
  // the head, so each one must bring its own CR LF.
  const std::string request = "GET " + std::string(path) +
                              " HTTP/1.1\r\nHost: demo\r\nConnection: close\r\n" +
                              std::string(headers) + "\r\n";
  if (!nf_test::SendAll(socket.Fd(), request)) return std::nullopt;
  // `true` is passed here, while the endless-body test passes false and then reads the rest from
  // the socket itself.
  return nf_test::ReadHttpMessage(socket.Fd(), stop, true, 10s);
}

std::string Header(const nf_test::HttpMessage& message, std::string_view name) {
  return nf_test::HeaderValue(message.head, name).value_or("<none>");
}

// Everything before the first CR LF. If the head has none, find gives npos and the whole head is
// returned.
std::string StatusLine(const nf_test::HttpMessage& message) {
  return message.head.substr(0, message.head.find("\r\n"));
}

// The book's exact bytes as a std::string, so bodies compare byte for byte and substr can cut out
// the part a range should give.
std::string BookBytes(const DemoBook& book) { return std::string(BytesView(DemoBookBytes(book))); }

// Names are written in this file as GBK text and converted to UTF-8 before they are compared with
// book.name. A name that is not found is recorded as a failure with the name printed.
const DemoBook& BookNamed(const std::vector<DemoBook>& books, const std::string& nameGbk) {
  const std::string name = GbkToUtf8(nameGbk);
  auto found = std::find_if(books.begin(), books.end(),
                            [&](const DemoBook& book) { return book.name == name; });
  EXPECT_NE(found, books.end()) << name;
  return *found;
}

// --- validators and ranges, without a server ---

TEST(FileValidators, StrongTagsStableForTheBytesAndDatesFromTheBook) {
  const std::vector<DemoBook> books = DemoCatalogue();
  const DemoBook& book = BookNamed(books, "红楼梦");
  const FileValidators validators = BookValidators(book, false);
  // The tag is 18 characters with a quote at each end, so 16 lie between the quotes, the same
  // shape as the tag in kValidators below.
  EXPECT_EQ(validators.etag.size(), 18u);
  EXPECT_EQ(validators.etag.front(), '"');
  EXPECT_EQ(validators.etag.back(), '"');
  EXPECT_EQ(validators.lastModified, "Wed, 25 May 2016 08:00:00 GMT");
  // The same bytes in another catalogue: the same tag; another book: another one.
  DemoSiteOptions hostile;
  hostile.hostileNames = true;
  EXPECT_EQ(BookValidators(BookNamed(DemoCatalogue(hostile), "红楼梦"), false).etag,
            validators.etag);
  EXPECT_NE(BookValidators(BookNamed(books, "西游记"), false).etag, validators.etag);
  // Replaced: both change, the date by a day.
  const FileValidators replaced = BookValidators(book, true);
  EXPECT_NE(replaced.etag, validators.etag);
  EXPECT_EQ(replaced.lastModified, "Thu, 26 May 2016 08:00:00 GMT");
  EXPECT_EQ(BookValidators(BookNamed(books, "封神演义"), false).lastModified,
            "Fri, 14 Feb 2014 08:00:00 GMT");
  // The generated book's tag follows its size, which fixes its bytes.
  DemoSiteOptions sized;
  // largeBookBytes sizes the generated book. 1000 and 1001 bytes give different tags, and a
  // catalogue rebuilt at 1000 gives the first tag again, so the tag depends on the size alone.
  sized.largeBookBytes = 1000;
  const std::vector<DemoBook> smaller = DemoCatalogue(sized);
  sized.largeBookBytes = 1001;
  const std::vector<DemoBook> larger = DemoCatalogue(sized);
  const std::string tag = BookValidators(BookNamed(smaller, "演示长卷"), false).etag;
  EXPECT_NE(tag, BookValidators(BookNamed(larger, "演示长卷"), false).etag);
  sized.largeBookBytes = 1000;
  EXPECT_EQ(tag, BookValidators(BookNamed(DemoCatalogue(sized), "演示长卷"), false).etag);
}

// One row of the table: the raw Range and If-Range values and the kind expected. first and last
// are checked only for kPart.
struct RangeCase {
  const char* label;
  std::string range;
  std::string ifRange;
  RangeAnswer::Kind kind;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// Makes gtest print the row's label, not the struct's raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.label; }

class AnswerRangeTable : public ::testing::TestWithParam<RangeCase> {};

// With 100 bytes the last index is 99. "bytes=-5" gives 95..99, and "bytes=10-500" is clamped to
// 10..99.
constexpr std::uint64_t kSize = 100;
// Validators with no file behind them: AnswerRange sees only these strings and kSize.
const FileValidators kValidators{"\"00000000000000aa\"", "Wed, 25 May 2016 08:00:00 GMT"};

TEST_P(AnswerRangeTable, GivesTheWholeFileAPartOr416) {
  const RangeCase& c = GetParam();
  const RangeAnswer answer = AnswerRange(c.range, c.ifRange, kValidators, kSize);
  EXPECT_EQ(answer.kind, c.kind);
  if (c.kind == RangeAnswer::kPart) {
    EXPECT_EQ(answer.first, c.first);
    EXPECT_EQ(answer.last, c.last);
  }
}

// A start at or past the size gives 416, while a backwards, multiple, other-unit or numberless
// range is ignored and the whole file sent. If-Range must equal the strong tag or the date
// exactly. A weak, other or stale validator sends the whole file even when the range itself could
// not be satisfied (5000-), and If-Range without Range changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerRangeTable,
    ::testing::Values(
        RangeCase{"NoRange", "", "", RangeAnswer::kWhole},
        RangeCase{"FromAnOffset", "bytes=40-", "", RangeAnswer::kPart, 40, 99},
        RangeCase{"FromZero", "bytes=0-", "", RangeAnswer::kPart, 0, 99},
        RangeCase{"LastByte", "bytes=99-", "", RangeAnswer::kPart, 99, 99},
        RangeCase{"Closed", "bytes=10-19", "", RangeAnswer::kPart, 10, 19},
        RangeCase{"EndPastTheEnd", "bytes=10-500", "", RangeAnswer::kPart, 10, 99},
        RangeCase{"Suffix", "bytes=-5", "", RangeAnswer::kPart, 95, 99},
        RangeCase{"SuffixLongerThanTheFile", "bytes=-500", "", RangeAnswer::kPart, 0, 99},
        RangeCase{"StartAtTheEnd", "bytes=100-", "", RangeAnswer::kUnsatisfiable},
        RangeCase{"StartPastTheEnd", "bytes=5000-", "", RangeAnswer::kUnsatisfiable},
        RangeCase{"EmptySuffix", "bytes=-0", "", RangeAnswer::kUnsatisfiable},
        RangeCase{"Backwards", "bytes=20-10", "", RangeAnswer::kWhole},
        RangeCase{"TwoRanges", "bytes=0-1,5-6", "", RangeAnswer::kWhole},
        RangeCase{"OtherUnit", "items=0-", "", RangeAnswer::kWhole},
        RangeCase{"NoNumbers", "bytes=-", "", RangeAnswer::kWhole},
        RangeCase{"IfRangeTagMatches", "bytes=40-", kValidators.etag, RangeAnswer::kPart, 40, 99},
        RangeCase{"IfRangeDateMatches", "bytes=40-", kValidators.lastModified, RangeAnswer::kPart,
                  40, 99},
        RangeCase{"IfRangeOtherTag", "bytes=40-", "\"00000000000000bb\"", RangeAnswer::kWhole},
        RangeCase{"IfRangeWeakTag", "bytes=40-", "W/" + kValidators.etag, RangeAnswer::kWhole},
        RangeCase{"IfRangeOtherDate", "bytes=40-", "Thu, 26 May 2016 08:00:00 GMT",
                  RangeAnswer::kWhole},
        RangeCase{"IfRangeStaleAndPastTheEnd", "bytes=5000-", "\"x\"", RangeAnswer::kWhole},
        RangeCase{"IfRangeWithoutRange", "", kValidators.etag, RangeAnswer::kWhole}),
    [](const auto& info) { return std::string(info.param.label); });

// --- the running file server ---

class FileServerTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before any test starts a site.
  static void SetUpTestSuite() { UseShortWebLimits(); }

  void SetUp() override {
    DemoSiteOptions options;
    // A 512 KiB generated book; the drop tests cut it at half, 262144 bytes.
    options.largeBookBytes = 512 * 1024;
    ASSERT_TRUE(site_.SetOptions(options));
    ASSERT_TRUE(site_.Start());
  }

  // Reads the current options, applies one change and sets the whole set back, so fields such as
  // largeBookBytes from SetUp stay as they were.
  void Switch(const std::function<void(DemoSiteOptions&)>& change) {
    DemoSiteOptions options = site_.Options();
    change(options);
    ASSERT_TRUE(site_.SetOptions(options));
  }

  // Re-reads the catalogue into books_ on every call. The returned reference points into books_,
  // so it holds only until the next Book call.
  const DemoBook& Book(const std::string& nameGbk) {
    books_ = site_.Catalogue();
    return BookNamed(books_, nameGbk);
  }

  std::optional<nf_test::HttpMessage> Get(const DemoBook& book, std::string_view headers = "") {
    return RawGet(site_.Port(), DemoBookFilePath(book), headers);
  }

  // The last file request once its answer is over (bounded wait: the server finishes its side
  // of a transfer after the client has its bytes).
  DemoFileRequest LastEnded() {
    // 500 rounds of 10 ms bound the wait at about 5 s.
    for (int i = 0; i < 500; ++i) {
      const std::vector<DemoFileRequest> requests = site_.FileRequests();
      // Only the newest record counts: an earlier one that has ended is not enough.
      if (!requests.empty() && requests.back().ended) return requests.back();
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no file request ended";
    // A default record, so the test goes on and its field checks fail plainly.
    return {};
  }

  DemoSite site_;
  std::vector<DemoBook> books_;
};

TEST_F(FileServerTest, WholeBookCarriesValidatorsAndIsRecorded) {
  const DemoBook& book = Book("西游记");
  const auto reply = Get(book);
  ASSERT_TRUE(reply.has_value());
  const FileValidators validators = BookValidators(book, false);
  EXPECT_EQ(StatusLine(*reply), "HTTP/1.1 200 OK");
  EXPECT_EQ(Header(*reply, "ETag"), validators.etag);
  EXPECT_EQ(Header(*reply, "Last-Modified"), validators.lastModified);
  EXPECT_EQ(Header(*reply, "Accept-Ranges"), "bytes");
  EXPECT_EQ(Header(*reply, "Content-Length"), std::to_string(book.size));
  EXPECT_EQ(reply->body, BookBytes(book));
  // For a whole answer the record shows firstByte 0, and both the announced body and the bytes
  // sent equal the book's size.
  const DemoFileRequest request = LastEnded();
  EXPECT_EQ(request.path, DemoBookFilePath(book));
  EXPECT_EQ(request.range, "");
  EXPECT_EQ(request.ifRange, "");
  EXPECT_EQ(request.status, 200);
  EXPECT_EQ(request.firstByte, 0u);
  EXPECT_EQ(request.bodyBytes, book.size);
  EXPECT_EQ(request.bytesSent, book.size);
}

TEST_F(FileServerTest, RangeGetsTheRestFromAnOffsetAndPastTheEnd416) {
  // A fixed book and the 512 KiB generated one go through the same checks.
  for (const std::string& name : {std::string("红楼梦"), std::string("演示长卷")}) {
    const DemoBook& book = Book(name);
    // For 524288 bytes, from is 174762. The expected Content-Range is then bytes
    // 174762-524287/524288, with a Content-Length of 349526.
    const std::uint64_t from = book.size / 3;
    const auto part = Get(book, "Range: bytes=" + std::to_string(from) + "-\r\n");
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(StatusLine(*part), "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(Header(*part, "Content-Range"), "bytes " + std::to_string(from) + "-" +
                                                  std::to_string(book.size - 1) + "/" +
                                                  std::to_string(book.size));
    EXPECT_EQ(Header(*part, "Content-Length"), std::to_string(book.size - from));
    EXPECT_EQ(Header(*part, "ETag"), BookValidators(book, false).etag);
    // EXPECT_TRUE on == keeps a failure from printing two bodies of hundreds of KiB.
    EXPECT_TRUE(part->body == BookBytes(book).substr(from)) << GbkToUtf8(name);
    const DemoFileRequest request = LastEnded();
    EXPECT_EQ(request.range, "bytes=" + std::to_string(from) + "-");
    EXPECT_EQ(request.status, 206);
    EXPECT_EQ(request.firstByte, from);
    EXPECT_EQ(request.bytesSent, book.size - from);

    const auto past = Get(book, "Range: bytes=" + std::to_string(book.size) + "-\r\n");
    ASSERT_TRUE(past.has_value());
    EXPECT_EQ(StatusLine(*past), "HTTP/1.1 416 Range Not Satisfiable");
    EXPECT_EQ(Header(*past, "Content-Range"), "bytes */" + std::to_string(book.size));
    EXPECT_EQ(past->body, "");
    EXPECT_EQ(LastEnded().status, 416);
  }
}

TEST_F(FileServerTest, IfRangeMatchingGivesThePartAndAReplacedBookTheWhole) {
  const DemoBook& book = Book("三国演义");
  const FileValidators before = BookValidators(book, false);
  const std::string range = "Range: bytes=100-\r\n";
  // Both the tag and the date count as a match for If-Range.
  for (const std::string& validator : {before.etag, before.lastModified}) {
    const auto reply = Get(book, range + "If-Range: " + validator + "\r\n");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(StatusLine(*reply), "HTTP/1.1 206 Partial Content") << validator;
    EXPECT_EQ(reply->body, BookBytes(book).substr(100));
    EXPECT_EQ(LastEnded().ifRange, validator);
  }
  // changeValidator makes the server answer under the replaced validators, so the old tag and date
  // turn stale.
  Switch([](DemoSiteOptions& o) { o.changeValidator = true; });
  const FileValidators after = BookValidators(book, true);
  for (const std::string& validator : {before.etag, before.lastModified}) {
    const auto reply = Get(book, range + "If-Range: " + validator + "\r\n");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(StatusLine(*reply), "HTTP/1.1 200 OK") << validator;
    EXPECT_EQ(Header(*reply, "ETag"), after.etag);
    EXPECT_EQ(Header(*reply, "Last-Modified"), after.lastModified);
    // The bytes are the same book; only the validators say it was replaced, and that alone makes
    // the answer a whole 200.
    EXPECT_EQ(reply->body, BookBytes(book));
    EXPECT_EQ(LastEnded().bytesSent, book.size);
  }
  // The new tag matches again, so the part is given.
  const auto fresh = Get(book, range + "If-Range: " + after.etag + "\r\n");
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(StatusLine(*fresh), "HTTP/1.1 206 Partial Content");
}

TEST_F(FileServerTest, DropOnceBreaksOneDownloadThenTheResumeFetchesOnlyTheRest) {
  const DemoBook& book = Book("演示长卷");
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  // A real client sees the transfer break at half the book.
  std::uint64_t received = 0;
  DownloadStatus status;
  std::string address = site_.Url(DemoBookFilePath(book));
  // The callback keeps the latest count of bytes received; returning true lets libcurl go on.
  DownloadWhole(address, &status, [&](std::uint64_t got, std::uint64_t) {
    received = got;
    return true;
  });
  EXPECT_TRUE(status.transferFailed);
  // The cut comes at half the body: 262144 of 524288.
  EXPECT_EQ(received, book.size / 2);
  EXPECT_FALSE(site_.Options().dropOnce);  // used up
  const DemoFileRequest broken = LastEnded();
  EXPECT_EQ(broken.status, 200);
  // bodyBytes is what the answer announced (the whole book); bytesSent is what went out before the
  // cut.
  EXPECT_EQ(broken.bodyBytes, book.size);
  EXPECT_EQ(broken.bytesSent, book.size / 2);

  // Resumed where it broke, under the validator the first answer gave.
  const std::string etag = BookValidators(book, false).etag;
  const auto rest =
      Get(book, "Range: bytes=" + std::to_string(received) + "-\r\nIf-Range: " + etag + "\r\n");
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(StatusLine(*rest), "HTTP/1.1 206 Partial Content");
  // The bytes already received followed by the 206 body must rebuild the book exactly.
  EXPECT_TRUE(BookBytes(book).substr(0, received) + rest->body == BookBytes(book));
  // Waits for the resume's record to end, since bytesSent is final only then.
  LastEnded();  // the server counts what it sent once the client has it all
  const std::vector<DemoFileRequest> requests = site_.FileRequests();
  // One record for libcurl's broken transfer and one for the raw resume.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(received) + "-");
  EXPECT_EQ(requests[1].ifRange, etag);
  EXPECT_EQ(requests[1].firstByte, received);
  EXPECT_EQ(requests[1].bytesSent, book.size - received);
  // Later downloads go through whole.
  address = site_.Url(DemoBookFilePath(book));
  EXPECT_TRUE(DownloadWhole(address, &status) == DemoBookBytes(book));
  site_.ClearRecords();
  EXPECT_TRUE(site_.FileRequests().empty());
}

TEST_F(FileServerTest, DropOnceIsNotUsedUpByAnAnswerWithoutTheBook) {
  const DemoBook& book = Book("红楼梦");
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  // A path outside the catalogue gives 404, and a range past the end gives 416. Neither answer
  // carries the book, so dropOnce must still be set afterwards.
  EXPECT_EQ(StatusLine(*RawGet(site_.Port(), "/d/file/p/txt/2016/nothing.txt")),
            "HTTP/1.1 404 Not Found");
  EXPECT_EQ(StatusLine(*Get(book, "Range: bytes=999999-\r\n")),
            "HTTP/1.1 416 Range Not Satisfiable");
  EXPECT_TRUE(site_.Options().dropOnce);
  // The first answer that carries the book is the one that is cut, and only then is the switch
  // cleared.
  const auto cut = Get(book);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->body, BookBytes(book).substr(0, book.size / 2));
  EXPECT_FALSE(site_.Options().dropOnce);
}

TEST_F(FileServerTest, DropMidBodyCutsEveryAnswerAtHalfItsBody) {
  // Unlike dropOnce, dropMidBody stays on, so both rounds are cut.
  Switch([](DemoSiteOptions& o) { o.dropMidBody = true; });
  const DemoBook& book = Book("水浒传");
  for (int round = 0; round < 2; ++round) {
    const auto whole = Get(book);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->body, BookBytes(book).substr(0, book.size / 2));
  }
  const std::uint64_t from = 200;
  const auto part = Get(book, "Range: bytes=" + std::to_string(from) + "-\r\n");
  ASSERT_TRUE(part.has_value());
  // The cut is at half of this answer's own body: (size - 200) / 2 bytes, starting at byte 200.
  EXPECT_EQ(part->body, BookBytes(book).substr(from, (book.size - from) / 2));
  EXPECT_EQ(LastEnded().bytesSent, (book.size - from) / 2);
}

TEST_F(FileServerTest, HtmlInsteadOfTextAnswers200WithANotFoundPage) {
  Switch([](DemoSiteOptions& o) { o.htmlInsteadOfText = true; });
  std::vector<std::string> starts;
  for (const std::string& name :
       {std::string("红楼梦"), std::string("西游记"), std::string("三国演义")}) {
    const DemoBook& book = Book(name);
    DownloadStatus status;
    std::string address = site_.Url(DemoBookFilePath(book));
    const std::string body(BytesView(DownloadWhole(address, &status)));
    EXPECT_EQ(status.httpStatus, 200);
    EXPECT_FALSE(status.transferFailed);
    // Past an optional BOM and white space, a doctype in any letter case.
    std::string rest = body;
    // The three bytes of a UTF-8 BOM are skipped when present.
    if (rest.rfind("\xEF\xBB\xBF", 0) == 0) rest.erase(0, 3);
    rest.erase(0, rest.find_first_not_of(" \t\r\n"));
    // 15 characters, the length of "<!doctype html>". Lowering them accepts any letter case.
    std::string doctype = rest.substr(0, 15);
    std::transform(doctype.begin(), doctype.end(), doctype.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(doctype, "<!doctype html>") << body;
    EXPECT_NE(body.find("404 Not Found"), std::string::npos);
    // Everything before the first '<': a BOM, white space, or nothing.
    starts.push_back(body.substr(0, body.find('<')));
    // The page ignores Range: it is a 200 without an ETag and carries the same bytes libcurl got.
    const auto raw = Get(book, "Range: bytes=10-\r\n");  // no range for such a page
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(StatusLine(*raw), "HTTP/1.1 200 OK");
    EXPECT_EQ(Header(*raw, "ETag"), "<none>");
    EXPECT_EQ(raw->body, body);
  }
  // Three books, three ways of starting: bare, a BOM, a BOM and white space.
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::string>{"", "\xEF\xBB\xBF", "\xEF\xBB\xBF \r\n\t "}));
}

TEST_F(FileServerTest, EndlessBodyIsChunkedAndEndsWhenTheClientGoes) {
  Switch([](DemoSiteOptions& o) { o.endlessBody = true; });
  const DemoBook& book = Book("红楼梦");
  {
    const std::atomic<bool> stop{false};
    nf_test::Socket socket = nf_test::ConnectLoopback(site_.Port());
    ASSERT_TRUE(nf_test::SendAll(
        socket.Fd(), "GET " + DemoBookFilePath(book) + " HTTP/1.1\r\nHost: demo\r\n\r\n"));
    const auto head = nf_test::ReadHttpMessage(socket.Fd(), stop, false, 10s);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(StatusLine(*head), "HTTP/1.1 200 OK");
    EXPECT_EQ(Header(*head, "Transfer-Encoding"), "chunked");
    EXPECT_EQ(Header(*head, "Content-Length"), "<none>");
    // Far more than the book: the junk keeps coming.
    std::string body = head->body;
    char buffer[65536];
    // Reads past four times the book plus 1 MiB, far more than any book, to show the body does not
    // end.
    while (body.size() < 4 * book.size + 1024 * 1024) {
      ASSERT_TRUE(nf_test::WaitReadable(socket.Fd(), stop, 10s));
      const ssize_t got = recv(socket.Fd(), buffer, sizeof buffer, 0);
      ASSERT_GT(got, 0);
      body.append(buffer, static_cast<size_t>(got));
    }
  }  // the client goes
  const DemoFileRequest request = LastEnded();
  EXPECT_EQ(request.status, 200);
  // A chunked answer announces no length, so bodyBytes stays 0 while bytesSent keeps growing.
  EXPECT_EQ(request.bodyBytes, 0u);
  EXPECT_GT(request.bytesSent, 4 * book.size);
  // libcurl, stopping by itself after 2 MiB.
  DownloadStatus status;
  std::string address = site_.Url(DemoBookFilePath(book));
  DownloadWhole(address, &status, [](std::uint64_t got, std::uint64_t total) {
    // Returns false once a total is known or 2 << 20 = 2097152 bytes have come. That stops
    // libcurl, so the status shows a failed transfer.
    return total == 0 && got < (2 << 20);
  });
  EXPECT_TRUE(status.transferFailed);
  EXPECT_TRUE(LastEnded().ended);
}

TEST_F(FileServerTest, EndlessBodyEndsWhenTheSiteStops) {
  Switch([](DemoSiteOptions& o) {
    o.endlessBody = true;
    // Throttling keeps the endless body running long after the first bytes, so Stop meets a live
    // transfer.
    o.downloadBytesPerSecond = 100'000;
  });
  std::string address = site_.Url(DemoBookFilePath(Book("红楼梦")));
  std::promise<void> begun;
  auto download = std::async(std::launch::async, [&] {
    DownloadStatus status;
    bool announced = false;
    DownloadWhole(address, &status, [&](std::uint64_t got, std::uint64_t) {
      // set_value may run only once on a promise; `announced` makes sure the callback sets it just
      // at the first bytes.
      if (got > 0 && !announced) begun.set_value();
      announced = announced || got > 0;
      return true;
    });
    // If no bytes ever came, the promise is set here, so the wait below ends without using up its
    // full 10 s.
    if (!announced) begun.set_value();
    return status;
  });
  ASSERT_EQ(begun.get_future().wait_for(10s), std::future_status::ready);
  // Stops the site while the download runs; the download must then end, as a failure, within 10 s.
  site_.Stop();
  ASSERT_EQ(download.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(download.get().transferFailed);
}

TEST_F(FileServerTest, SwitchesChangeFromOtherThreadsWhileDownloadsRun) {
  const DemoBook& book = Book("演示长卷");
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  std::atomic<int> whole{0};
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([&] {
      for (int k = 0; k < 8; ++k) {
        // Odd rounds ask for a range from byte 1000, even rounds for the whole book.
        const auto reply = Get(book, k % 2 ? "Range: bytes=1000-\r\n" : "");
        if (reply && reply->body.size() == book.size) ++whole;
      }
    });
  }
  std::thread switcher([&] {
    // Each switch follows its own period: dropOnce on even rounds, changeValidator every third, a
    // web page every fifth, and an unthrottled page rate every fourth.
    for (int k = 0; !done; ++k) {
      DemoSiteOptions options = site_.Options();
      options.dropOnce = k % 2 == 0;
      options.changeValidator = k % 3 == 0;
      options.htmlInsteadOfText = k % 5 == 0;
      options.pageBytesPerSecond = k % 4 == 0 ? 0 : 1'000'000'000;
      site_.SetOptions(options);
      std::this_thread::sleep_for(1ms);
    }
  });
  for (auto& client : clients) client.join();
  // done is set only after all clients have joined, so the switches keep changing for the whole
  // run.
  done = true;
  switcher.join();
  // 3 clients × 8 requests: each one must be recorded once, whatever the switches were when it
  // came.
  EXPECT_EQ(site_.FileRequests().size(), 24u);
}

}  // namespace
