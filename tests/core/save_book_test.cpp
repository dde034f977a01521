// Downloading a book and saving it: where the file goes, exactly what it holds, the part file
// it streams through and what a failed, cancelled or resumed download leaves behind.
#include "core/save_book.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "demo/demo_site.h"
#include "demo/file_validators.h"
#include "sys/paths.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_folder.h"
#include "text/code_page.h"
#include "web/web_settings.h"

namespace {

namespace fs = std::filesystem;

// One row of the path table: the directory and name given to BookFilePath and the whole path it
// must return. An empty `expected` means the name was refused, as in the ".." and empty-name rows.
struct PathCase {
  const char* label;
  std::string directory;
  std::string name;
  std::string expected;
};

// Cases print as their label.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

class BookFilePaths : public ::testing::TestWithParam<PathCase> {};

// BookFilePath is called with its default ending, which these rows show to be ".txt". A separator
// is added only when the directory does not already end in one. A backslash that is the second
// byte of a double-byte character does not count as one. Slashes in the name turn into
// underscores, so "../../x" becomes "_.._x" and stays in the folder.
TEST_P(BookFilePaths, JoinTheDirectoryAndASafeName) {
  const PathCase& c = GetParam();
  EXPECT_EQ(BookFilePath(c.directory, c.name), c.expected);
}

// The name generator turns each label into the instance's test name, so a failure reads as, for
// example, Cases/BookFilePaths.EmptyName/….
INSTANTIATE_TEST_SUITE_P(
    Cases, BookFilePaths,
    ::testing::Values(
        PathCase{"TrailingSeparator", "/books/", "红楼梦", "/books/红楼梦.txt"},
        PathCase{"NoTrailingSeparatorGetsOne", "/books", "abc", "/books/abc.txt"},
        PathCase{"TrailingBackslashCounts", "D:\\books\\", "abc", "D:\\books\\abc.txt"},
        // "\x81\x5C" is one double-byte character whose second byte is a backslash.
        PathCase{"BackslashInsideACharacterDoesNotCount", "/books\x81\x5C", "abc",
                 "/books\x81\x5C/abc.txt"},
        PathCase{"EmptyDirectoryIsTheWorkingDirectory", "", "abc", "abc.txt"},
        PathCase{"ParentStepsStayInTheFolder", "/books/", "../../x", "/books/_.._x.txt"},
        PathCase{"AbsoluteNameStaysInTheFolder", "/books/", "/etc/passwd",
                 "/books/_etc_passwd.txt"},
        PathCase{"NothingUsableLeft", "/books/", "..", ""},
        PathCase{"EmptyName", "/books/", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A third argument replaces ".txt". The part and the record are named by appending to the whole
// text-file path, not to the bare name.
TEST(BookFilePath, TakesAnotherEndingAndNamesThePartAndTheRecordAfterTheText) {
  EXPECT_EQ(BookFilePath("/books/", "abc", ".epub"), "/books/abc.epub");
  EXPECT_EQ(PartFilePath("/books/abc.txt"), "/books/abc.txt.part");
  EXPECT_EQ(ResumeRecordPath("/books/abc.txt"), "/books/abc.txt.resume");
  // The longest name SafeFileName leaves still fits a file name with either ending.
  const std::string longest = BookFilePath("", std::string(300, 'a'));
  EXPECT_LE(ResumeRecordPath(longest).size(), 255u);
  EXPECT_LE(PartFilePath(longest).size(), 255u);
}

// The limits of a test: short, so that a stall ends quickly; put back afterwards.
class TestLimits {
 public:
  // WebGlobalInit runs before the settings are set. The defaults are a 5 s connect timeout, a 5000
  // ms stall window and 64 << 20 = 67,108,864 bytes per book. The settings are process-wide, so an
  // object made later in a test overrides the fixture's own.
  explicit TestLimits(long stallMs = 5000, std::uint64_t maxBookBytes = 64ull << 20) {
    WebGlobalInit();
    WebSettings settings;
    settings.connectTimeoutMs = 5000;
    settings.stallWindowMs = stallMs;
    settings.maxBookBytes = maxBookBytes;
    SetWebSettings(settings);
  }
  // The destructor puts back default WebSettings, so a short stall window or low size limit does
  // not carry into the next test.
  ~TestLimits() { SetWebSettings(WebSettings{}); }
  // Copying is deleted, so only one object restores the settings on destruction.
  TestLimits(const TestLimits&) = delete;
  TestLimits& operator=(const TestLimits&) = delete;
};

// Members are built in declaration order: limits_, then the demo site, then the two folders. They
// are torn down in reverse, so the server stops before the web settings are reset.
class SaveOnDemo : public ::testing::Test {
 protected:
  // 256 × 1024 = 262,144 bytes for the generated book. That is larger than the 64 KiB file-size
  // limit and the 32 KiB cancel point used below, so both fall inside a single download.
  static constexpr std::uint64_t kLargeBookBytes = 256 * 1024;

  // The options must be set before Start. An ASSERT failure here ends the test before its body
  // runs.
  void SetUp() override {
    DemoSiteOptions options;
    options.largeBookBytes = kLargeBookBytes;
    ASSERT_TRUE(demo_.SetOptions(options));
    ASSERT_TRUE(demo_.Start());
  }

  // The demo book of that (code page 936) name.
  DemoBook Book(std::string_view name) const {
    // Catalogue names are UTF-8, while the argument is treated as code page 936, so it is
    // converted before comparing.
    for (const DemoBook& book : demo_.Catalogue()) {
      if (book.name == GbkToUtf8(name)) return book;
    }
    // An empty book is returned after recording the failure, so the caller carries on and its own
    // checks also fail.
    ADD_FAILURE() << "no demo book " << GbkToUtf8(name);
    return {};
  }

  // Returns the first catalogue entry flagged as generated.
  DemoBook Large() const {
    for (const DemoBook& book : demo_.Catalogue()) {
      if (book.generated) return book;
    }
    ADD_FAILURE() << "no generated book";
    return {};
  }

  std::string Address(const DemoBook& book) const { return demo_.Url(DemoBookFilePath(book)); }

  // The folder text is the directory, and the name is converted to code page 936, the bytes
  // BookFilePath and the save code work on.
  SavedBook Save(const DemoBook& book, const SaveOptions& options = {}) const {
    return DownloadAndSaveBook(Address(book), folder_.Text(), Utf8ToGbk(book.name), options);
  }

  // Read-modify-write of the demo options, so earlier switches stay on. For example, dropOnce is
  // still set when changeValidator is added later.
  void Switch(const std::function<void(DemoSiteOptions&)>& change) {
    DemoSiteOptions options = demo_.Options();
    change(options);
    ASSERT_TRUE(demo_.SetOptions(options));
  }

  // The book's file, its part and its record in the folder (UTF-8 names).
  static std::string FileOf(const DemoBook& book) {
    // With an empty directory, BookFilePath returns only the file name. It is converted to UTF-8
    // because that is how the folder's entries are named.
    return GbkToUtf8(BookFilePath("", Utf8ToGbk(book.name)));
  }
  static std::string PartOf(const DemoBook& book) { return FileOf(book) + ".part"; }
  static std::string RecordOf(const DemoBook& book) { return FileOf(book) + ".resume"; }

  std::string Read(const std::string& name) const {
    return TestFolder::Read(folder_.Native() / name);
  }

  static std::string BytesOf(const DemoBook& book) {
    return std::string(BytesView(DemoBookBytes(book)));
  }

  // The record a download writes for `book` as the demo serves it.
  std::string RecordFor(const DemoBook& book, bool replaced = false) const {
    // Three lines: a header, the address the download used and the ETag the demo gives this book.
    // `replaced` chooses which of the book's validators is used.
    return "novelfetch resume 1\naddress " + Address(book) + "\nvalidator " +
           BookValidators(book, replaced).etag + "\n";
  }

  // The last file request, once the server has finished it.
  DemoFileRequest LastRequest() const {
    // Polls up to 500 times, 10 ms apart, which is about 5 s. The server may mark a request as
    // ended only after the client has already returned.
    for (int i = 0; i < 500; ++i) {
      const std::vector<DemoFileRequest> requests = demo_.FileRequests();
      if (!requests.empty() && requests.back().ended) return requests.back();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no file request ended";
    return {};
  }

  TestLimits limits_;
  DemoSite demo_;
  TestFolder folder_;
  // The only target of planted links. Checking its entries shows that nothing was created or
  // written outside the save folder.
  TestFolder outside_;  // where a planted link points
};

TEST_F(SaveOnDemo, WritesExactlyTheBytesServedUnderTheBooksName) {
  const DemoBook book = Book("红楼梦");
  // An earlier file already sits at the book's name. The save must replace it, and the last check
  // shows that no part or record is left behind.
  folder_.Write(GbkToUtf8("红楼梦.txt"), "an earlier file");
  const SavedBook saved = Save(book);
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_EQ(saved.path, folder_.Text() + "红楼梦.txt");
  EXPECT_EQ(Read(FileOf(book)), BytesOf(book));
  EXPECT_EQ(saved.detail, "");
  EXPECT_EQ(saved.bookBytes, book.size);
  EXPECT_EQ(saved.fetchedBytes, book.size);
  EXPECT_EQ(saved.resumedFrom, 0u);
  EXPECT_FALSE(saved.partKept);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(book)});
}

TEST_F(SaveOnDemo, StreamsThroughThePartWhileTheEarlierCopyStaysUntilTheEnd) {
  const DemoBook large = Large();
  folder_.Write(FileOf(large), "an earlier copy");
  std::vector<std::string> entries;
  std::string earlierCopy;
  SaveOptions options;
  // On the first report with bytes received, the folder and the old file's content are recorded.
  // Returning true lets the transfer go on.
  options.progress = [&](const BookProgress& progress) {
    if (entries.empty() && progress.received > 0) {
      entries = folder_.Entries();
      earlierCopy = Read(FileOf(large));
    }
    return true;
  };
  ASSERT_TRUE(Save(large, options).Saved());
  // The record keeps the validator for a resume, should the transfer break.
  EXPECT_EQ(entries, (std::vector<std::string>{FileOf(large), PartOf(large), RecordOf(large)}));
  EXPECT_EQ(earlierCopy, "an earlier copy");
  EXPECT_EQ(Read(FileOf(large)), BytesOf(large));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
}

TEST_F(SaveOnDemo, TheBookGetsTheModeEveryNewFileGets) {
  const DemoBook book = Book("西游记");
  // With umask 022 the file must be 0666 & ~022 = 0644, and with 077 it must be 0600. The second
  // save replaces the first file, so its mode must follow the new mask rather than the old file's.
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const mode_t saved = umask(mask);
    const SavedBook result = Save(book);
    // The umask is restored right after the call, before any ASSERT can return early, because it
    // is process-wide.
    umask(saved);
    ASSERT_TRUE(result.Saved()) << result.detail;
    struct stat status {};
    ASSERT_EQ(stat((folder_.Native() / FileOf(book)).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

TEST_F(SaveOnDemo, AnAddressWithoutSchemeIsFetchedOverHttp) {
  const DemoBook book = Book("西游记");
  const std::string bare = demo_.HostPort() + DemoBookFilePath(book);
  const SavedBook saved = DownloadAndSaveBook(bare, folder_.Text(), Utf8ToGbk(book.name));
  EXPECT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_EQ(saved.address, "http://" + bare);
}

TEST_F(SaveOnDemo, ADirectoryWithoutTrailingSeparatorGetsTheFileInside) {
  fs::create_directory(folder_.Native() / "books");
  const DemoBook book = Book("西游记");
  const SavedBook saved =
      DownloadAndSaveBook(Address(book), folder_.Text() + "books", Utf8ToGbk(book.name));
  // Only "books" remains at the top level, so the file went inside the directory and not next to
  // it as "books西游记.txt".
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_TRUE(fs::exists(folder_.Native() / "books" / GbkToUtf8("西游记.txt")));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"books"});
}

TEST_F(SaveOnDemo, AnEmptyDirectoryPutsTheFileInTheWorkingDirectory) {
  const fs::path saved = fs::current_path();
  // The working directory is process-wide. It is put back before any check so a failing assertion
  // cannot leave it changed.
  fs::current_path(folder_.Native());
  const DemoBook book = Book("西游记");
  const SavedBook result = DownloadAndSaveBook(Address(book), "", Utf8ToGbk(book.name));
  fs::current_path(saved);
  EXPECT_TRUE(result.Saved()) << result.detail;
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{GbkToUtf8("西游记.txt")});
}

TEST_F(SaveOnDemo, AHostileNameIsSavedInsideTheFolder) {
  Switch([](DemoSiteOptions& o) { o.hostileNames = true; });
  // The two parent steps in "../../evil" would climb from a/b up to the folder root if followed.
  // Every regular file in the whole tree is listed to show only one was made.
  const fs::path inner = folder_.Native() / "a" / "b";
  fs::create_directories(inner);
  const DemoBook book = Book("../../evil");
  const SavedBook saved =
      DownloadAndSaveBook(Address(book), PathText(inner) + "/", Utf8ToGbk(book.name));
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.Native())) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder_.Native()));
  }
  EXPECT_EQ(files, std::vector<std::string>{"a/b/_.._evil.txt"});
}

TEST_F(SaveOnDemo, ANameWithNothingUsableIsRefusedWithoutFetching) {
  // The server would answer if asked. RequestCount staying 0 shows the name ".." is refused before
  // any connection is made.
  nf_test::RawHttpServer server(nf_test::HttpResponse(200, "text"));
  const SavedBook saved = DownloadAndSaveBook(server.Url("/x.txt"), folder_.Text(), "..");
  EXPECT_EQ(saved.failure, SaveFailure::kUnusableName);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_TRUE(folder_.Entries().empty());
}

// --- links someone planted in the save folder ---

enum class Planted { kAtTheBook, kAtThePart, kAtTheRecord, kDanglingAtThePart };

struct PlantedCase {
  const char* label;
  Planted where;
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.label; }

class PlantedLinks : public SaveOnDemo, public ::testing::WithParamInterface<PlantedCase> {};

// The link goes (replaced by the book, or removed), and the file it points to keeps every
// byte: nothing is ever written through a link.
TEST_P(PlantedLinks, AreNeverFollowed) {
  const DemoBook book = Book("红楼梦");
  const fs::path target = outside_.Write("file", "the neighbour's file");
  // kAtThePart and kDanglingAtThePart both use the part's name. They differ only in where the link
  // points.
  const std::string name = GetParam().where == Planted::kAtTheBook     ? FileOf(book)
                           : GetParam().where == Planted::kAtTheRecord ? RecordOf(book)
                                                                       : PartOf(book);
  const fs::path link = folder_.Native() / name;
  // The dangling link points at a name inside outside_ that does not exist. outside_ later still
  // lists only "file", so nothing was created through it.
  fs::create_symlink(
      GetParam().where == Planted::kDanglingAtThePart ? outside_.Native() / "missing" : target,
      link);
  const SavedBook saved = Save(book);
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_EQ(TestFolder::Read(target), "the neighbour's file");
  EXPECT_EQ(outside_.Entries(), std::vector<std::string>{"file"});
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(book)});
  // The book ends up as a regular file where the link stood.
  EXPECT_FALSE(fs::is_symlink(folder_.Native() / FileOf(book)));
  EXPECT_EQ(Read(FileOf(book)), BytesOf(book));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinks,
                         ::testing::Values(PlantedCase{"AtTheBook", Planted::kAtTheBook},
                                           PlantedCase{"AtThePart", Planted::kAtThePart},
                                           PlantedCase{"AtTheRecord", Planted::kAtTheRecord},
                                           PlantedCase{"DanglingAtThePart",
                                                       Planted::kDanglingAtThePart}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- what arrives is checked before anything is replaced ---

TEST_F(SaveOnDemo, AWebPageIsRefusedAndNothingIsKept) {
  // The demo serves an HTML page at the book's address. The check must refuse it before the good
  // copy is touched.
  Switch([](DemoSiteOptions& o) { o.htmlInsteadOfText = true; });
  const DemoBook book = Book("红楼梦");
  folder_.Write(FileOf(book), "the good copy");
  const SavedBook saved = Save(book);
  EXPECT_EQ(saved.failure, SaveFailure::kWebPage);
  EXPECT_EQ(saved.detail, "the server sent a web page, not the book's text");
  EXPECT_FALSE(saved.partKept);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(book)});
  EXPECT_EQ(Read(FileOf(book)), "the good copy");
}

// A page is told from its first bytes: the rest of a long one is never fetched.
TEST(SaveBook, AWebPageIsStoppedAtItsFirstBytes) {
  const TestLimits limits;
  TestFolder folder;
  // The headers promise 4,000,000 bytes. The body starts with "  <HTML><body>", which is 14 bytes,
  // and is padded to exactly that length.
  const std::string head = nf_test::HttpResponse(200, "", {"Content-Length: 4000000"}, false);
  nf_test::CannedReply reply{head + "  <HTML><body>" + std::string(4'000'000 - 14, 'x')};
  // The headers and 64 body bytes are sent at once, then 16 KiB every 20 ms. The rest would take
  // about 245 pieces, roughly 4.9 s. Under 64 KiB fetched means the transfer stopped within the
  // first few pieces.
  reply.burstBytes = head.size() + 64;
  reply.pieceBytes = 16 * 1024;
  reply.pieceGap = std::chrono::milliseconds(20);
  nf_test::RawHttpServer server(reply);
  const SavedBook saved = DownloadAndSaveBook(server.Url("/a.txt"), folder.Text(), "abc");
  EXPECT_EQ(saved.failure, SaveFailure::kWebPage);
  EXPECT_LT(saved.fetchedBytes, 64u * 1024);
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(SaveBook, AnEmptyBodyIsAFailedDownload) {
  const TestLimits limits;
  TestFolder folder;
  // A 200 answer with an empty body. The status is still reported as 200, alongside the failure.
  nf_test::RawHttpServer server(nf_test::HttpResponse(200, ""));
  const SavedBook saved = DownloadAndSaveBook(server.Url("/a.txt"), folder.Text(), "abc");
  EXPECT_EQ(saved.failure, SaveFailure::kDownload);
  EXPECT_EQ(saved.httpStatus, 200);
  EXPECT_EQ(saved.detail, "nothing was received");
  EXPECT_TRUE(folder.Entries().empty());
}

struct FailedDownloadCase {
  const char* label;
  std::function<void(DemoSiteOptions&)> change;
  // Status 0 pairs with a transfer failure (Refused); a real status pairs with kNone.
  long status;               // the answer's status; 0 when the transfer itself failed
  TransferFailure transfer;  // kNone when a status says it
};

// Cases print as their label.
void PrintTo(const FailedDownloadCase& c, std::ostream* os) { *os << c.label; }

class FailedDownloads : public SaveOnDemo,
                        public ::testing::WithParamInterface<FailedDownloadCase> {};

// Nothing is written: an earlier good file stays as it was, and no empty or error-page file
// or part appears; the outcome says why.
TEST_P(FailedDownloads, KeepTheEarlierFileAndSayWhy) {
  const FailedDownloadCase& c = GetParam();
  // Each case changes one demo option before the save is attempted.
  Switch(c.change);
  folder_.Write(GbkToUtf8("红楼梦.txt"), "the good copy");
  const SavedBook saved = Save(Book("红楼梦"));
  EXPECT_EQ(saved.failure, SaveFailure::kDownload);
  EXPECT_EQ(saved.httpStatus, c.status);
  EXPECT_EQ(saved.transfer, c.transfer);
  EXPECT_FALSE(saved.detail.empty());
  EXPECT_FALSE(saved.partKept);
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{GbkToUtf8("红楼梦.txt")});
  EXPECT_EQ(TestFolder::Read(folder_.Native() / GbkToUtf8("红楼梦.txt")), "the good copy");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedDownloads,
    ::testing::Values(
        FailedDownloadCase{"NotFound", [](DemoSiteOptions& o) { o.downloadStatus = 404; }, 404,
                           TransferFailure::kNone},
        FailedDownloadCase{"ServerError", [](DemoSiteOptions& o) { o.downloadStatus = 500; }, 500,
                           TransferFailure::kNone},
        FailedDownloadCase{"Refused", [](DemoSiteOptions& o) { o.refuseConnections = true; }, 0,
                           TransferFailure::kConnect}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SaveOnDemo, ABodyPastTheLimitEndsAsSoonAsItIsAndKeepsNothing) {
  // The limit is 1 << 20 = 1,048,576 bytes, which the message shows as "1 MB". fetchedBytes
  // staying at or below it means reading stopped at the limit, not at the end of the body.
  const TestLimits limits(5000, 1 << 20);
  Switch([](DemoSiteOptions& o) { o.endlessBody = true; });
  const DemoBook book = Book("红楼梦");
  const SavedBook saved = Save(book);
  EXPECT_EQ(saved.failure, SaveFailure::kDownload);
  EXPECT_EQ(saved.transfer, TransferFailure::kTooLarge);
  EXPECT_EQ(saved.detail, "the book is larger than the limit of 1 MB");
  EXPECT_LE(saved.fetchedBytes, 1u << 20);
  EXPECT_FALSE(saved.partKept);
  EXPECT_TRUE(folder_.Entries().empty());
}

// --- broken transfers and resume ---

TEST_F(SaveOnDemo, ABrokenTransferKeepsItsPartAndTheNextDownloadFetchesOnlyTheRest) {
  const DemoBook large = Large();
  folder_.Write(FileOf(large), "the good copy");
  // The demo cuts this one transfer short at half the book. Only a single drop is set, so the
  // second download runs to the end.
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  const SavedBook broken = Save(large);
  EXPECT_EQ(broken.failure, SaveFailure::kDownload);
  EXPECT_EQ(broken.transfer, TransferFailure::kCutShort);
  EXPECT_TRUE(broken.partKept);
  // size / 2: for a book of 262,144 bytes that is 131,072. The part must hold exactly those first
  // bytes, and the record the address and ETag.
  const std::uint64_t half = large.size / 2;
  EXPECT_EQ(Read(PartOf(large)), BytesOf(large).substr(0, half));
  EXPECT_EQ(Read(RecordOf(large)), RecordFor(large));
  EXPECT_EQ(Read(FileOf(large)), "the good copy");

  std::vector<BookProgress> seen;
  SaveOptions options;
  options.progress = [&](const BookProgress& progress) {
    seen.push_back(progress);
    return true;
  };
  const SavedBook resumed = Save(large, options);
  ASSERT_TRUE(resumed.Saved()) << resumed.detail;
  const DemoFileRequest request = LastRequest();
  // The resume asks for "bytes=131072-" in that example. If-Range carries the recorded ETag, and
  // the 206 answer means the server agreed to continue.
  EXPECT_EQ(request.range, "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(request.ifRange, BookValidators(large, false).etag);
  EXPECT_EQ(request.status, 206);
  EXPECT_EQ(resumed.resumedFrom, half);
  // Only the missing half is fetched, yet bookBytes counts the whole book, part included.
  EXPECT_EQ(resumed.fetchedBytes, large.size - half);
  EXPECT_EQ(resumed.bookBytes, large.size);
  EXPECT_EQ(Read(FileOf(large)), BytesOf(large));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
  // The fronts hear at once that this continues a part, and then count from where it was.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().resumedFrom, half);
  // The first report already counts the bytes in the part, so a progress bar starts at half rather
  // than at zero.
  EXPECT_EQ(seen.front().received, half);
  EXPECT_EQ(seen.back().received, large.size);
  EXPECT_EQ(seen.back().total, large.size);
  EXPECT_EQ(seen.back().resumedFrom, half);
}

TEST_F(SaveOnDemo, AReplacedFileStartsTheDownloadOver) {
  const DemoBook large = Large();
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  ASSERT_TRUE(Save(large).partKept);
  // The part and record from the broken transfer remain. The demo now gives the book a different
  // validator.
  Switch([](DemoSiteOptions& o) { o.changeValidator = true; });
  const SavedBook saved = Save(large);
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  const DemoFileRequest request = LastRequest();
  // The old ETag is still offered in If-Range. The 200 answer sends the whole book, and the
  // download begins again from byte 0.
  EXPECT_EQ(request.ifRange, BookValidators(large, false).etag);
  EXPECT_EQ(request.status, 200);
  EXPECT_EQ(saved.resumedFrom, 0u);
  EXPECT_EQ(saved.fetchedBytes, large.size);
  EXPECT_EQ(Read(FileOf(large)), BytesOf(large));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
}

TEST_F(SaveOnDemo, APartFromAnotherAddressIsNotContinued) {
  const DemoBook large = Large();
  folder_.Write(PartOf(large), "someone else's start");
  // The record names another address, so its part is not continued. No Range header is sent, and
  // the stray part is gone afterwards.
  folder_.Write(RecordOf(large),
                "novelfetch resume 1\naddress http://elsewhere/x.txt\nvalidator \"v\"\n");
  ASSERT_TRUE(Save(large).Saved());
  EXPECT_EQ(LastRequest().range, "");
  EXPECT_EQ(Read(FileOf(large)), BytesOf(large));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
}

struct HostileRecordCase {
  const char* label;
  // An empty record means the fixture's RecordFor is written. A null `spoil` means the part is the
  // book's first 1000 bytes.
  std::string record;  // "" : written by the test itself from the right values
  // Puts something at the part's name; `outside` is a file outside the folder.
  std::function<void(const fs::path& part, const fs::path& outside)> spoil;
};

void PrintTo(const HostileRecordCase& c, std::ostream* os) { *os << c.label; }

class HostileParts : public SaveOnDemo, public ::testing::WithParamInterface<HostileRecordCase> {};

// A part or record that is not what a download left is never added to: the download starts
// over, the file a link or a second name reaches keeps its bytes, and the book is whole.
TEST_P(HostileParts, AreStartedOverWithoutHarm) {
  const HostileRecordCase& c = GetParam();
  const DemoBook large = Large();
  const fs::path target = outside_.Write("file", "the neighbour's file");
  // Either the record is wrong next to a genuine-looking part, or the record is right and the part
  // is a link. Both must lead to a full download.
  folder_.Write(RecordOf(large), c.record.empty() ? RecordFor(large) : c.record);
  if (c.spoil) {
    c.spoil(folder_.Native() / PartOf(large), target);
  } else {
    folder_.Write(PartOf(large), BytesOf(large).substr(0, 1000));
  }
  const SavedBook saved = Save(large);
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_EQ(saved.resumedFrom, 0u);
  EXPECT_EQ(LastRequest().range, "");
  EXPECT_EQ(Read(FileOf(large)), BytesOf(large));
  EXPECT_EQ(TestFolder::Read(target), "the neighbour's file");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileParts,
    ::testing::Values(
        HostileRecordCase{"RecordOfAnotherProgram", "address x\nvalidator y\n", nullptr},
        HostileRecordCase{"RecordWithAnExtraLine",
                          "novelfetch resume 1\naddress a\nvalidator b\nmore\n", nullptr},
        HostileRecordCase{"EmptyRecord", "\n", nullptr},
        HostileRecordCase{"HugeRecord", std::string(1 << 20, 'x'), nullptr},
        HostileRecordCase{"PartIsAHardLinkToAnotherFile", "",
                          [](const fs::path& part, const fs::path& outside) {
                            // A hard link shares the neighbour's data, so appending to the part
                            // would change that file. The neighbour's bytes must stay the same.
                            fs::create_hard_link(outside, part);
                          }},
        HostileRecordCase{"PartIsALinkToAnotherFile", "",
                          [](const fs::path& part, const fs::path& outside) {
                            fs::create_symlink(outside, part);
                          }}),
    [](const auto& info) { return std::string(info.param.label); });

// A FIFO sits at the part name next to a valid record. The test only completes, with the book
// whole, if the save does not wait on the pipe or write into it.
TEST_F(SaveOnDemo, ANamedPipeAtThePartIsNeitherOpenedForLongNorWrittenThrough) {
  const DemoBook large = Large();
  folder_.Write(RecordOf(large), RecordFor(large));
  const fs::path part = folder_.Native() / PartOf(large);
  // 0600 gives read and write permission to the owner only. A non-zero result stops the test,
  // since the case cannot be built.
  ASSERT_EQ(mkfifo(part.c_str(), 0600), 0);
  const SavedBook saved = Save(large);
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_EQ(Read(FileOf(large)), BytesOf(large));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
}

TEST(SaveBook, WithoutAValidatorABrokenTransferKeepsNothing) {
  const TestLimits limits;
  TestFolder folder;
  // 1000 bytes are promised but only 500 sent, and the answer has no ETag. With no validator a
  // resume cannot be trusted, so nothing is kept.
  nf_test::RawHttpServer server(nf_test::HttpResponse(200, "", {"Content-Length: 1000"}, false) +
                                std::string(500, 'a'));
  const SavedBook saved = DownloadAndSaveBook(server.Url("/a.txt"), folder.Text(), "abc");
  EXPECT_EQ(saved.failure, SaveFailure::kDownload);
  EXPECT_EQ(saved.transfer, TransferFailure::kCutShort);
  EXPECT_FALSE(saved.partKept);
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(SaveBook, APartTheServerCannotContinueIsDropped) {
  const TestLimits limits;
  TestFolder folder;
  nf_test::RawHttpServer server(nf_test::HttpResponse(416, "", {"Content-Range: bytes */10"}));
  const std::string address = server.Url("/a.txt");
  folder.Write("abc.txt.part", "0123456789");
  folder.Write("abc.txt.resume", "novelfetch resume 1\naddress " + address + "\nvalidator \"v\"\n");
  const SavedBook saved = DownloadAndSaveBook(address, folder.Text(), "abc");
  EXPECT_EQ(saved.failure, SaveFailure::kDownload);
  EXPECT_EQ(saved.httpStatus, 416);
  EXPECT_EQ(saved.detail, "HTTP 416");
  EXPECT_EQ(server.Requests().at(0).Header("Range"), "bytes=10-");
  EXPECT_EQ(server.Requests().at(0).Header("If-Range"), "\"v\"");
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(SaveBook, AFailureBeforeAnyAnswerLeavesAPartAsItWas) {
  const TestLimits limits;
  TestFolder folder;
  // Connections to this port are refused, so no answer arrives. The part and record must be
  // byte-for-byte as they were, ready for a later try.
  nf_test::RefusingPort port;
  const std::string address = port.Url("/a.txt");
  const std::string record = "novelfetch resume 1\naddress " + address + "\nvalidator \"v\"\n";
  folder.Write("abc.txt.part", "0123456789");
  folder.Write("abc.txt.resume", record);
  const SavedBook saved = DownloadAndSaveBook(address, folder.Text(), "abc");
  EXPECT_EQ(saved.transfer, TransferFailure::kConnect);
  EXPECT_TRUE(saved.partKept);
  EXPECT_EQ(TestFolder::Read(folder.Native() / "abc.txt.part"), "0123456789");
  EXPECT_EQ(TestFolder::Read(folder.Native() / "abc.txt.resume"), record);
}

TEST_F(SaveOnDemo, AStallKeepsThePartForAResume) {
  // A 300 ms stall window against 500 bytes/s gives about 150 bytes per window. That is below the
  // 1024-byte threshold the message names, so the transfer counts as stalled.
  const TestLimits limits(300);
  Switch([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 500; });
  const DemoBook large = Large();
  const SavedBook saved = Save(large);
  EXPECT_EQ(saved.transfer, TransferFailure::kStalled);
  EXPECT_EQ(saved.detail, "the server stopped sending: received fewer than 1024 bytes in 0.3 s");
  EXPECT_TRUE(saved.partKept);
  const std::string part = Read(PartOf(large));
  EXPECT_GT(part.size(), 0u);
  // Whatever arrived before the stall is kept as an exact prefix of the book.
  EXPECT_EQ(part, BytesOf(large).substr(0, part.size()));
}

TEST_F(SaveOnDemo, ACancelStopsTheTransferAndKeepsThePart) {
  Switch([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 256 * 1024; });
  const DemoBook large = Large();
  folder_.Write(FileOf(large), "the good copy");
  std::atomic<bool> cancel{false};
  SaveOptions options;
  options.cancel = &cancel;
  options.progress = [&](const BookProgress& progress) {
    // The flag is raised from inside the transfer's own progress report. The part is at least 32
    // KiB and shorter than the whole book.
    if (progress.received >= 32 * 1024) cancel = true;
    return true;
  };
  const SavedBook saved = Save(large, options);
  EXPECT_EQ(saved.failure, SaveFailure::kCancelled);
  EXPECT_TRUE(saved.partKept);
  const std::string part = Read(PartOf(large));
  EXPECT_GE(part.size(), 32u * 1024);
  EXPECT_LT(part.size(), large.size);
  EXPECT_EQ(part, BytesOf(large).substr(0, part.size()));
  EXPECT_EQ(Read(FileOf(large)), "the good copy");
  // A progress callback that says stop does the same.
  options.cancel = nullptr;
  // A callback returning false cancels just like the flag. The second call finds the part and
  // record and adds no byte to the part.
  options.progress = [](const BookProgress&) { return false; };
  Switch([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 0; });
  EXPECT_EQ(Save(large, options).failure, SaveFailure::kCancelled);
  EXPECT_EQ(Read(PartOf(large)), part);
}

// --- the write ---

TEST_F(SaveOnDemo, AMissingDirectoryIsAFailedWriteFoundBeforeTheBody) {
  const DemoBook book = Book("西游记");
  // "missing/" does not exist. The failure is found before any body byte is fetched, since
  // fetchedBytes stays 0.
  const SavedBook saved =
      DownloadAndSaveBook(Address(book), folder_.Text() + "missing/", Utf8ToGbk(book.name));
  EXPECT_EQ(saved.failure, SaveFailure::kWrite);
  EXPECT_EQ(saved.file, FileFailure::kFolderGone);
  EXPECT_EQ(saved.detail, "the folder is gone");
  EXPECT_EQ(saved.fetchedBytes, 0u);
  EXPECT_TRUE(folder_.Entries().empty());
}

// Lowers the largest file this process may write, for as long as it lives; a write beyond it
// fails (EFBIG) instead of raising SIGXFSZ. Works for root too, unlike a read-only folder.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, so going past the limit makes the write fail with EFBIG instead of
  // ending the process. Only the soft limit is lowered, so it can be raised back. Active says
  // whether setrlimit took effect.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  // The limit is restored before the signal handler, so no write in between can raise SIGXFSZ with
  // the default action.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
  bool active_ = false;
};

TEST_F(SaveOnDemo, AFailedWriteKeepsTheEarlierFileAndLeavesNoPart) {
  const DemoBook large = Large();
  folder_.Write(FileOf(large), "the good copy");
  SavedBook saved;
  {
    // 64 KiB is well under the 262,144-byte book. The inner scope restores the limit before the
    // checks read files.
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Active());
    saved = Save(large);
  }
  EXPECT_EQ(saved.failure, SaveFailure::kWrite);
  EXPECT_EQ(saved.detail, "the file could not be written");
  EXPECT_FALSE(saved.partKept);
  // After a failed write neither the part nor the record stays. The earlier copy is left
  // untouched.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{FileOf(large)});
  EXPECT_EQ(Read(FileOf(large)), "the good copy");
}

// --- the finishing step ---

TEST_F(SaveOnDemo, AFinishingStepMakesTheBookFromTheWholePart) {
  const DemoBook book = Book("红楼梦");
  std::string partSeen;
  SaveOptions options;
  options.extension = ".epub";
  // The callback gets the finished part and the final path. FinishResult{} counts as success, and
  // writing "converted" shows the target is whatever the step produces.
  options.finish = [&](const fs::path& part, const fs::path& target) {
    partSeen = TestFolder::Read(part);
    std::ofstream(target, std::ios::binary) << "converted";
    return FinishResult{};
  };
  const SavedBook saved = Save(book, options);
  ASSERT_TRUE(saved.Saved()) << saved.detail;
  EXPECT_EQ(saved.path, folder_.Text() + "红楼梦.epub");
  // The step sees every byte served, so it runs only after the part is complete.
  EXPECT_EQ(partSeen, BytesOf(book));
  // The part is gone even though the step left it.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{GbkToUtf8("红楼梦.epub")});
}

TEST_F(SaveOnDemo, AFailedFinishingStepSaysWhyAndLeavesNothing) {
  const DemoBook book = Book("红楼梦");
  folder_.Write(GbkToUtf8("红楼梦.epub"), "the good copy");
  SaveOptions options;
  options.extension = ".epub";
  options.finish = [](const fs::path&, const fs::path&) {
    // A failure with FileFailure::kNone is reported as kFinish, with the step's own text as the
    // detail.
    return FinishResult{false, FileFailure::kNone, "the text is not GB18030"};
  };
  SavedBook saved = Save(book, options);
  EXPECT_EQ(saved.failure, SaveFailure::kFinish);
  EXPECT_EQ(saved.detail, "the text is not GB18030");
  options.finish = [](const fs::path&, const fs::path&) {
    // A file failure such as kNoSpace turns into kWrite with that failure's standard message. The
    // empty text is replaced.
    return FinishResult{false, FileFailure::kNoSpace, ""};
  };
  saved = Save(book, options);
  EXPECT_EQ(saved.failure, SaveFailure::kWrite);
  EXPECT_EQ(saved.detail, "no space left on the disk");
  // After both failures the earlier .epub is unchanged, and no part or record is left.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{GbkToUtf8("红楼梦.epub")});
  EXPECT_EQ(Read(GbkToUtf8("红楼梦.epub")), "the good copy");
}

}  // namespace
