/*
 * Runs the demo site as an httplib server on its own thread and answers every request from a
 * snapshot of the switches and catalogue taken when the request arrives. Answer routes a request
 * to the search answer, a book or download page, the file server, a redirect or a 404, and the
 * chosen answer builds its body source. Every fixed-length body then goes out through Provide,
 * which writes it in chunks at a set rate, can stop early to cut the connection, and counts the
 * bytes into a FileRecord that FileRequests reads. stateMutex_ guards the switches and records,
 * and lifeMutex_ keeps Start, Stop and SetRefusing one at a time. goingDown_, under wakeMutex_,
 * wakes every Pause so that waiting handlers and trickling transfers end when listening stops.
 */
#include "demo/demo_site.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <httplib.h>
#include <utility>

#include "core/builtin_profile.h"
#include "demo/demo_pages.h"
#include "demo/file_validators.h"
#include "demo/page_stream.h"
#include "demo/percent_decode.h"
#include "demo/search_form.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kHtml = "text/html; charset=utf-8";
// Caps both searchBodies_ and fileRecords_; past it, search posts are still counted but no longer
// kept.
constexpr size_t kMaxKeptBodies = 10'000;
constexpr size_t kMaxBodyBytes = 1024 * 1024;
// The most one provider call writes; with a rate set, a chunk shrinks further to a tenth of the
// rate, so each pause after it lasts about 100 ms.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr int kHugeHeaderLines = 1100;  // 1100 lines of 1000 bytes: past 1 MiB
constexpr std::string_view kPagePrefix = "/txt/";
constexpr std::string_view kPageSuffix = ".html";
// Repeated without end by AppendJunk; 46 bytes a line.
constexpr std::string_view kJunkLine = "~~ endless junk, not a book ~~ 0123456789 ~~\r\n";

// With no '?', find gives npos and substr keeps the whole target; "/a?b=1" gives "/a".
std::string TargetPath(const std::string& target) { return target.substr(0, target.find('?')); }

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's size, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size check must come first, since substr with a position past the end throws.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void SetPage(httplib::Response& response, int status, const std::string& page) {
  response.status = status;
  response.set_content(page, kHtml);
}

// Headers go out, then the connection closes: the client sees a cut-off answer.
void DropConnection(httplib::Response& response) {
  // The announced length is 1, but the provider refuses on its first call, so that byte never
  // follows.
  response.set_content_provider(1, kHtml, [](size_t, size_t, httplib::DataSink&) { return false; });
}

// Header names are numbered 0 to 1099 so each line stays distinct.
void AddHugeHeaders(httplib::Response& response) {
  const std::string filler(1000, 'x');
  for (int i = 0; i < kHugeHeaderLines; ++i) {
    response.set_header("X-Demo-Padding-" + std::to_string(i), filler);
  }
}

// Back to the same path with a hop count, so every answer is a fresh redirect.
void RedirectToSelf(const httplib::Request& request, httplib::Response& response) {
  // A missing hop counts as 0, so the first answer points to ?hop=1; any other query parameter is
  // dropped with the rest of the query.
  const long long hop =
      request.has_param("hop") ? std::atoll(request.get_param_value("hop").c_str()) : 0;
  response.set_redirect(TargetPath(request.target) + "?hop=" + std::to_string(hop + 1), 302);
}

// The member pointer picks which id is compared (pageId or downloadId); the first match wins, and
// nullptr means none.
const DemoBook* FindBook(const std::vector<DemoBook>& books, std::string DemoBook::*field,
                         std::string_view id) {
  auto found = std::find_if(books.begin(), books.end(),
                            [&](const DemoBook& book) { return book.*field == id; });
  return found == books.end() ? nullptr : &*found;
}

// The book a file server path names: <prefix><year>/<percent-encoded name>.txt, the name
// spelled exactly as the catalogue spells it.
const DemoBook* FindFile(const std::vector<DemoBook>& books, std::string_view path,
                         std::string_view prefix) {
  // The caller has checked that path starts with prefix. For rest "2019/A%20B.txt": slash is 4,
  // the year is "2019", and "A%20B" (the text before the four bytes of ".txt") decodes to "A B".
  std::string_view rest = path.substr(prefix.size());
  const size_t slash = rest.find('/');
  // Only the first slash splits; any later slash stays part of the name.
  if (slash == rest.npos || !EndsWith(rest, ".txt")) return nullptr;
  const std::string_view year = rest.substr(0, slash);
  const auto name = PercentDecode(rest.substr(slash + 1, rest.size() - slash - 1 - 4));
  // A name that does not percent-decode names no book, so the request gets 404.
  if (!name) return nullptr;
  auto found = std::find_if(books.begin(), books.end(), [&](const DemoBook& book) {
    return book.name == *name && DemoBookYear(book) == year;
  });
  return found == books.end() ? nullptr : &*found;
}

// A page id from a path, percent-decoded: hostile ids hold control bytes, which a careful
// client sends encoded.
std::string PageId(std::string_view raw) { return PercentDecode(raw).value_or(std::string(raw)); }

// Taking the offset modulo the line length lets any offset continue the cycle: offset 50, length
// 60 writes 42 bytes from position 4, then 18 from the line's start.
void AppendJunk(std::uint64_t offset, std::size_t length, std::string& out) {
  while (length > 0) {
    const std::size_t from = static_cast<std::size_t>(offset % kJunkLine.size());
    const std::size_t count = std::min(length, kJunkLine.size() - from);
    out.append(kJunkLine.substr(from, count));
    offset += count;
    length -= count;
  }
}

SiteMarkup MarkupOf(const DemoSiteOptions& options) {
  return options.alternateMarkup ? SiteMarkup::kAlternate : SiteMarkup::kClassic;
}

std::string HeaderOrEmpty(const httplib::Request& request, const char* name) {
  return request.has_header(name) ? request.get_header_value(name) : std::string();
}

}  // namespace

// Shared by the handler, the body provider's lambdas and fileRecords_, so it lives until the last
// of them lets go.
struct DemoSite::FileRecord {
  DemoFileRequest request;  // set before it is published, but for the two counters below
  std::atomic<std::uint64_t> bytesSent{0};
  std::atomic<bool> ended{false};
};

// A request keeps its own copy of the options and a share of the catalogue, so SetOptions can swap
// both while the request is served.
struct DemoSite::Snapshot {
  DemoSiteOptions options;
  std::shared_ptr<const std::vector<DemoBook>> catalogue;
};

// Bounded runs first, because the catalogue and the count of empty answers are built from the
// bounded options.
DemoSite::DemoSite(DemoSiteOptions options)
    : options_(Bounded(std::move(options))),
      catalogue_(std::make_shared<const std::vector<DemoBook>>(DemoCatalogue(options_))),
      emptyAnswersLeft_(options_.emptySearchAnswers) {}

// Stop joins the listener before the members the handlers use are destroyed.
DemoSite::~DemoSite() { Stop(); }

bool DemoSite::Start(int port) {
  std::lock_guard life(lifeMutex_);
  // A second Start fails while started_ holds. With refusing on, the server binds and is let go at
  // once, but port_ keeps its value so SetRefusing(false) binds the same port again.
  if (started_ || !Listen(port)) return false;
  started_ = true;
  if (Options().refuseConnections) StopListening();
  return true;
}

void DemoSite::Stop() {
  std::lock_guard life(lifeMutex_);
  // Does nothing when no server is listening: never started, or refusing.
  StopListening();
  started_ = false;
  port_ = 0;
}

bool DemoSite::Listen(int port) {
  auto server = std::make_unique<httplib::Server>();
  // The pattern [\s\S]* matches any path, so every GET and POST reaches Answer.
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response);
  };
  server->Get(R"([\s\S]*)", handler);
  server->Post(R"([\s\S]*)", handler);
  server->set_payload_max_length(kMaxBodyBytes);
  // Short waits on idle and stalled clients keep Stop() quick.
  server->set_keep_alive_timeout(1);
  server->set_read_timeout(5);
  server->set_write_timeout(3);
  // bind_to_any_port yields the chosen port or a negative number; an explicit port becomes -1 when
  // it cannot be bound.
  const int bound = port == 0 ? server->bind_to_any_port(kLoopback)
                              : (server->bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) return false;
  {
    std::lock_guard lock(wakeMutex_);
    // Cleared before the thread starts, so Pause waits again after an earlier StopListening.
    goingDown_ = false;
  }
  try {
    // If the thread cannot be made, the server is destroyed on return and the port is unbound.
    thread_ = std::thread([listener = server.get()] { listener->listen_after_bind(); });
  } catch (const std::system_error&) {
    return false;
  }
  // stop() ends only a loop that has begun, so wait for it (bounded) before anyone may stop.
  for (int i = 0; i < 5000 && !server->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // server_ is set only once the loop runs, so StopListening always finds a server it can stop.
  server_ = std::move(server);
  port_ = bound;
  return true;
}

void DemoSite::StopListening() {
  if (!server_) return;
  {
    std::lock_guard lock(wakeMutex_);
    // Set and signalled before stop(), so paused handlers and providers return false and their
    // transfers end rather than hold up the join.
    goingDown_ = true;
  }
  wake_.notify_all();
  server_->stop();
  thread_.join();
  server_.reset();
}

int DemoSite::Port() const { return port_; }

std::string DemoSite::HostPort() const {
  return std::string(kLoopback) + ":" + std::to_string(port_);
}

std::string DemoSite::Url(std::string_view path) const {
  return "http://" + HostPort() + std::string(path);
}

DemoSiteOptions DemoSite::Options() const {
  std::lock_guard lock(stateMutex_);
  return options_;
}

bool DemoSite::SetOptions(const DemoSiteOptions& options) {
  const DemoSiteOptions bounded = Bounded(options);
  // The catalogue is built outside the lock; requests holding an older snapshot keep the old
  // catalogue through their share.
  auto catalogue = std::make_shared<const std::vector<DemoBook>>(DemoCatalogue(bounded));
  {
    std::lock_guard lock(stateMutex_);
    options_ = bounded;
    catalogue_ = std::move(catalogue);
    emptyAnswersLeft_ = bounded.emptySearchAnswers;
  }
  // stateMutex_ is released before SetRefusing takes lifeMutex_ and then stateMutex_, so the lock
  // order stays life before state.
  return SetRefusing(bounded.refuseConnections);
}

void DemoSite::SetEmptySearchAnswers(int count) {
  std::lock_guard lock(stateMutex_);
  // The remaining count restarts at the new value, replacing any count still left.
  options_.emptySearchAnswers = std::clamp(count, 0, kMaxEmptyAnswers);
  emptyAnswersLeft_ = options_.emptySearchAnswers;
}

void DemoSite::SetDelay(int delayMs, bool everyRequest) {
  std::lock_guard lock(stateMutex_);
  options_.delayMs = std::clamp(delayMs, 0, kMaxDelayMs);
  options_.delayEveryRequest = everyRequest;
}

bool DemoSite::SetRefusing(bool refusing) {
  std::lock_guard life(lifeMutex_);
  {
    std::lock_guard lock(stateMutex_);
    options_.refuseConnections = refusing;
  }
  // Before Start only the switch is stored; Start reads it.
  if (!started_) return true;
  if (refusing) {
    StopListening();
    return true;
  }
  // A server still present means the site is already listening; otherwise it binds the port it
  // had.
  return server_ || Listen(port_);
}

int DemoSite::SearchPostCount() const {
  std::lock_guard lock(stateMutex_);
  return searchPosts_;
}

std::vector<std::string> DemoSite::SearchBodies() const {
  std::lock_guard lock(stateMutex_);
  return searchBodies_;
}

std::vector<DemoFileRequest> DemoSite::FileRequests() const {
  std::lock_guard lock(stateMutex_);
  std::vector<DemoFileRequest> requests;
  requests.reserve(fileRecords_.size());
  for (const auto& record : fileRecords_) {
    // The fields are copied under stateMutex_; the two counters are read as they stand at that
    // moment.
    DemoFileRequest request = record->request;
    request.bytesSent = record->bytesSent;
    request.ended = record->ended;
    requests.push_back(std::move(request));
  }
  return requests;
}

void DemoSite::ClearRecords() {
  std::lock_guard lock(stateMutex_);
  searchPosts_ = 0;
  searchBodies_.clear();
  // Only the list's share goes: transfers in progress keep their records through their lambdas.
  fileRecords_.clear();
}

// A deep copy of the catalogue.
std::vector<DemoBook> DemoSite::Catalogue() const { return *TakeSnapshot().catalogue; }

DemoSite::Snapshot DemoSite::TakeSnapshot() const {
  std::lock_guard lock(stateMutex_);
  Snapshot snapshot{options_, catalogue_};
  // An empty host means this server's own address, so page links lead back to it.
  if (snapshot.options.siteHost.empty()) snapshot.options.siteHost = HostPort();
  if (snapshot.options.fileHost.empty()) snapshot.options.fileHost = HostPort();
  return snapshot;
}

bool DemoSite::RecordSearchPost(const std::string& body) {
  std::lock_guard lock(stateMutex_);
  ++searchPosts_;
  if (searchBodies_.size() < kMaxKeptBodies) searchBodies_.push_back(body);
  // True while empty answers remain, each true using one up; at 0 every later post gets a real
  // answer.
  if (emptyAnswersLeft_ == 0) return false;
  --emptyAnswersLeft_;
  return true;
}

void DemoSite::PublishFileRecord(const std::shared_ptr<FileRecord>& record) {
  std::lock_guard lock(stateMutex_);
  if (fileRecords_.size() < kMaxKeptBodies) fileRecords_.push_back(record);
}

bool DemoSite::TakeDropOnce() {
  std::lock_guard lock(stateMutex_);
  // exchange ensures only one request gets true for each time dropOnce is set, even when requests
  // run at once.
  return std::exchange(options_.dropOnce, false);
}

bool DemoSite::Pause(int delayMs) const {
  std::unique_lock lock(wakeMutex_);
  // Returns false when goingDown_ is set, at once or during the wait. With delayMs 0 it does not
  // wait and only checks for shutdown.
  return !wake_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return goingDown_; });
}

void DemoSite::Answer(const httplib::Request& request, httplib::Response& response) {
  // The site answers ranges itself (If-Range, 416, drops, records); left in place, the HTTP
  // layer would cut every body it sends by the Range header as well. The request object is
  // the layer's own, not a constant, so clearing its parsed ranges is sound.
  const_cast<httplib::Request&>(request).ranges.clear();
  // Taken once, so a change of switches during the answer cannot mix old and new values.
  const Snapshot snapshot = TakeSnapshot();
  const DemoSiteOptions& options = snapshot.options;
  const std::string path = TargetPath(request.target);
  const std::string_view searchPath = options.alternateMarkup ? kAlternateSearchPath : kSearchPath;
  const bool search = request.method == "POST" && path == searchPath;
  // An empty answer is taken from the count before any delay, even when the delay then drops the
  // connection.
  const bool emptyAnswer = search && RecordSearchPost(request.body);
  // Search posts always wait delayMs, and other requests only with delayEveryRequest; a Stop
  // during the wait drops the connection.
  if ((search || options.delayEveryRequest) && !Pause(options.delayMs)) {
    DropConnection(response);
    return;
  }
  // Added to any answer, redirects included.
  if (options.hugeHeaders) AddHugeHeaders(response);
  const SiteMarkup markup = MarkupOf(options);
  // The redirect loop overrides every route, the search included.
  if (options.redirectLoop) {
    RedirectToSelf(request, response);
  } else if (search) {
    AnswerSearch(snapshot, request.body, emptyAnswer, response);
  } else if (request.method == "POST") {
    ServePage(snapshot, StatusPageStream(404, markup), 404, false, response);
  } else {
    AnswerGet(snapshot, request, path, response);
  }
}

void DemoSite::AnswerGet(const Snapshot& snapshot, const httplib::Request& request,
                         const std::string& path, httplib::Response& response) {
  const std::vector<DemoBook>& books = *snapshot.catalogue;
  const bool alternate = snapshot.options.alternateMarkup;
  const SiteMarkup markup = MarkupOf(snapshot.options);
  const std::string_view searchPath = alternate ? kAlternateSearchPath : kSearchPath;
  const std::string_view filePath = alternate ? kAlternateFilePath : kFileServerPath;
  const DemoBook* bookPage = nullptr;
  const DemoBook* downloadPage = nullptr;
  if (path == searchPath) {
    // A GET to the search path carries no form, so it gets the error page.
    ServePage(snapshot, SearchErrorPageStream(markup), 200, false, response);  // no form
    return;
  }
  if (StartsWith(path, filePath)) {
    AnswerFile(snapshot, request, path, response);
    return;
  }
  // On the classic site one /txt/<id>.html pattern serves both kinds of page: pageId is tried
  // first, then downloadId.
  if (!alternate && StartsWith(path, kPagePrefix) && EndsWith(path, kPageSuffix)) {
    const std::string id = PageId(std::string_view(path).substr(
        kPagePrefix.size(), path.size() - kPagePrefix.size() - kPageSuffix.size()));
    bookPage = FindBook(books, &DemoBook::pageId, id);
    downloadPage = bookPage ? nullptr : FindBook(books, &DemoBook::downloadId, id);
  } else if (alternate && StartsWith(path, kAlternateBookPath)) {
    bookPage = FindBook(books, &DemoBook::pageId,
                        PageId(std::string_view(path).substr(kAlternateBookPath.size())));
  } else if (alternate && StartsWith(path, kAlternateDownloadPath) &&
             EndsWith(path, kAlternateDownloadSuffix)) {
    downloadPage =
        FindBook(books, &DemoBook::downloadId,
                 PageId(std::string_view(path).substr(kAlternateDownloadPath.size(),
                                                      path.size() - kAlternateDownloadPath.size() -
                                                          kAlternateDownloadSuffix.size())));
  }
  if (bookPage) {
    ServePage(snapshot, BookPageStream(*bookPage, markup), 200, false, response);
  } else if (downloadPage) {
    ServePage(snapshot, DownloadPageStream(*downloadPage, snapshot.options.fileHost, markup), 200,
              false, response);
  } else {
    ServePage(snapshot, StatusPageStream(404, markup), 404, false, response);
  }
}

void DemoSite::AnswerSearch(const Snapshot& snapshot, const std::string& body, bool emptyAnswer,
                            httplib::Response& response) {
  // Set directly rather than through ServePage, so the padding and the zero byte never reach an
  // empty answer.
  if (emptyAnswer) {
    SetPage(response, 200, "");
    return;
  }
  const bool alternate = snapshot.options.alternateMarkup;
  const SiteMarkup markup = MarkupOf(snapshot.options);
  const std::optional<std::string> keyword =
      alternate ? ParseAlternateSearchForm(body) : ParseSearchForm(body);
  if (!keyword) {
    // Still a search answer, so the zero byte and padding apply to this page too.
    ServePage(snapshot, SearchErrorPageStream(markup), 200, true, response);
    return;
  }
  SearchPageOptions page;
  page.siteHost = snapshot.options.siteHost;
  page.resultCount = snapshot.options.searchResultCount;
  page.invalidUtf8 = snapshot.options.invalidUtf8;
  page.longIntroBytes = snapshot.options.longIntroBytes;
  page.markup = markup;
  ServePage(snapshot, SearchPageStream(*keyword, *snapshot.catalogue, page), 200, true, response);
}

void DemoSite::AnswerFile(const Snapshot& snapshot, const httplib::Request& request,
                          const std::string& path, httplib::Response& response) {
  const DemoSiteOptions& options = snapshot.options;
  const SiteMarkup markup = MarkupOf(options);
  // Made for every file request, including 404s, so each one is recorded.
  auto record = std::make_shared<FileRecord>();
  record->request.path = path;
  record->request.range = HeaderOrEmpty(request, "Range");
  record->request.ifRange = HeaderOrEmpty(request, "If-Range");
  const DemoBook* book = FindFile(*snapshot.catalogue, path,
                                  options.alternateMarkup ? kAlternateFilePath : kFileServerPath);
  // downloadStatus forces its status on books that exist; a path naming no book is always 404.
  if (!book || options.downloadStatus != 0) {
    const int status = book ? options.downloadStatus : 404;
    record->request.status = status;
    ServePage(snapshot, StatusPageStream(status, markup), status, false, response, record);
  } else if (options.endlessBody) {
    AnswerEndlessly(snapshot, record, response);
  } else if (options.htmlInsteadOfText) {
    // The provider holds its own copy: the page outlives any change of options.
    auto page =
        std::make_shared<const std::string>(MakeMissingFilePage(std::atoi(book->pageId.c_str())));
    // The book's pageId, read as a number, picks the variant.
    record->request.status = response.status = 200;
    Provide(
        response, page->size(), page->size(),
        static_cast<std::uint64_t>(options.downloadBytesPerSecond), kHtml,
        [page](std::uint64_t offset, std::size_t length, std::string& out) {
          out.append(*page, static_cast<std::size_t>(offset), length);
        },
        record);
  } else {
    AnswerBook(snapshot, *book, *record, response);
    // The connection closes halfway, after 500 of 1000 bytes, when dropMidBody is on, or once for
    // a 2xx answer when dropOnce is set. Short-circuiting means a 416 or a dropMidBody answer
    // never uses up dropOnce.
    Provide(
        response, record->request.bodyBytes,
        (options.dropMidBody || (response.status / 100 == 2 && TakeDropOnce()))
            ? record->request.bodyBytes / 2
            : record->request.bodyBytes,
        static_cast<std::uint64_t>(options.downloadBytesPerSecond), "text/plain",
        // The provider holds the catalogue, so the book outlives any change of options.
        [catalogue = snapshot.catalogue, book, first = record->request.firstByte](
            std::uint64_t offset, std::size_t length, std::string& out) {
          // Adding first maps body offsets to book positions: for a range from byte 100, offset 0
          // is book byte 100.
          AppendDemoBookBytes(*book, first + offset, length, out);
        },
        record);
  }
  // Published after the answer is set up, so status and bodyBytes are final when FileRequests sees
  // them; the list's order is the order answered.
  PublishFileRecord(record);
}

void DemoSite::AnswerBook(const Snapshot& snapshot, const DemoBook& book, FileRecord& record,
                          httplib::Response& response) {
  const FileValidators validators = BookValidators(book, snapshot.options.changeValidator);
  response.set_header("ETag", validators.etag);
  response.set_header("Last-Modified", validators.lastModified);
  response.set_header("Accept-Ranges", "bytes");
  // Decides from the Range and If-Range values against the book's validators and size (see
  // file_validators.h).
  const RangeAnswer range =
      AnswerRange(record.request.range, record.request.ifRange, validators, book.size);
  switch (range.kind) {
    case RangeAnswer::kWhole:
      response.status = 200;
      record.request.bodyBytes = book.size;
      break;
    case RangeAnswer::kPart:
      response.status = 206;
      response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                               std::to_string(range.last) + "/" +
                                               std::to_string(book.size));
      record.request.firstByte = range.first;
      // The last byte is inclusive: bytes 0-499 make 500 bytes.
      record.request.bodyBytes = range.last - range.first + 1;
      break;
    case RangeAnswer::kUnsatisfiable:
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(book.size));
      // bodyBytes stays 0, so Provide sends an empty body and marks the record ended.
      break;
  }
  record.request.status = response.status;
}

void DemoSite::AnswerEndlessly(const Snapshot& snapshot, const std::shared_ptr<FileRecord>& record,
                               httplib::Response& response) {
  const auto rate = static_cast<std::uint64_t>(snapshot.options.downloadBytesPerSecond);
  record->request.status = response.status = 200;
  response.set_chunked_content_provider(
      "text/plain",
      [this, rate, record](size_t offset, httplib::DataSink& sink) {
        // Ends the endless body as soon as listening stops.
        if (!Pause(0)) return false;
        // With no rate, a chunk is 64 KiB. Rate 200 gives 20 bytes; rate 5 gives 1 byte, then a
        // pause of 1 * 1000 / 5 = 200 ms.
        const std::size_t chunk = rate > 0
                                      ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                            kChunkBytes, std::max<std::uint64_t>(rate / 10, 1)))
                                      : kChunkBytes;
        std::string bytes;
        AppendJunk(offset, chunk, bytes);
        if (!sink.write(bytes.data(), bytes.size())) return false;
        record->bytesSent += bytes.size();
        return rate == 0 || Pause(static_cast<int>(chunk * 1000 / rate));
      },
      [record](bool) { record->ended = true; });
}

void DemoSite::ServePage(const Snapshot& snapshot, PageStream page, int status, bool searchAnswer,
                         httplib::Response& response, const std::shared_ptr<FileRecord>& record) {
  const DemoSiteOptions& options = snapshot.options;
  // Padding applies to every page; the zero byte applies only to search answers.
  if (options.oversizePageBytes > 0) page.PadTo(options.oversizePageBytes);
  if (searchAnswer && options.zeroBytePage) page.PrependZeroByte();
  // Shared so the provider's copies are cheap and the page lives until the transfer ends.
  const auto shared = std::make_shared<const PageStream>(std::move(page));
  response.status = status;
  // A record is passed only for the file server's status pages.
  if (record) record->request.bodyBytes = shared->Size();
  Provide(
      response, shared->Size(), shared->Size(),
      static_cast<std::uint64_t>(options.pageBytesPerSecond), kHtml,
      [shared](std::uint64_t offset, std::size_t length, std::string& out) {
        shared->AppendBytes(offset, length, out);
      },
      record);
}

void DemoSite::Provide(httplib::Response& response, std::uint64_t length, std::uint64_t stopAt,
                       std::uint64_t rate, const char* type, ByteSource source,
                       const std::shared_ptr<FileRecord>& record) {
  // No provider runs for an empty body, so the record is marked ended here.
  if (length == 0) {
    response.set_content("", type);
    if (record) record->ended = true;
    return;
  }
  auto provider = [this, source = std::move(source), stopAt, rate, record](
                      size_t offset, size_t wanted, httplib::DataSink& sink) {
    // Returning false before the announced length is out cuts the connection; this is how stopAt
    // drops a body.
    if (offset >= stopAt || !Pause(0)) return false;
    // Taking stopAt - offset into the minimum keeps a chunk from crossing stopAt.
    size_t chunk =
        static_cast<size_t>(std::min<std::uint64_t>({wanted, kChunkBytes, stopAt - offset}));
    if (rate > 0) {
      chunk = static_cast<size_t>(
          std::min<std::uint64_t>(chunk, std::max<std::uint64_t>(rate / 10, 1)));
    }
    std::string bytes;
    source(offset, chunk, bytes);
    if (!sink.write(bytes.data(), bytes.size())) return false;
    if (record) record->bytesSent += bytes.size();
    // 5000 bytes at 50000 a second pause 100 ms; a Pause cut short by shutdown ends the transfer.
    return rate == 0 || Pause(static_cast<int>(chunk * 1000 / rate));
  };
  // The done callback marks the record ended whether the body went out whole or was cut off.
  response.set_content_provider(static_cast<size_t>(length), type, std::move(provider),
                                [record](bool) {
                                  if (record) record->ended = true;
                                });
}
