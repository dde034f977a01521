#pragma once
// The demo novel site as an in-process server on 127.0.0.1: the search form, book pages,
// download pages and the file server, with fault switches for tests. Every switch may be
// changed from any thread while the site runs; a request uses the switches as they stood
// when it arrived. Stop() and the destructor end every transfer and join every thread.
//
// The file server answers a book with a strong ETag, Last-Modified and Accept-Ranges; it
// serves one byte range (206 with Content-Range), honours If-Range (a validator that does not
// match gets 200 and the whole book) and answers a range past the end with 416 (see
// file_validators.h). A Range header the HTTP layer cannot read at all is answered 416 before
// the site sees the request, and is not recorded.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "demo/demo_catalogue.h"
#include "demo/demo_site_options.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class PageStream;

// One request to the file server (any GET under its path), as received and as answered.
struct DemoFileRequest {
  std::string path;             // the request target up to any "?", as sent
  std::string range;            // the Range header's value; "" when there was none
  std::string ifRange;          // the If-Range header's value; "" when there was none
  int status = 0;               // the status answered
  std::uint64_t firstByte = 0;  // 206: where in the book the body starts; else 0
  std::uint64_t bodyBytes = 0;  // the body's length as announced; 0 for a chunked body
  std::uint64_t bytesSent = 0;  // body bytes handed to the connection so far
  bool ended = false;           // the answer is over: sent whole, cut off, or the client went
};

class DemoSite {
 public:
  explicit DemoSite(DemoSiteOptions options = {});
  ~DemoSite();
  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  // Binds 127.0.0.1:`port` (0: any free port) and serves from a thread of its own; false when
  // the port cannot be bound or the site runs already. With refuseConnections on, the port is
  // taken and let go at once, so connections are refused until SetRefusing(false).
  bool Start(int port = 0);
  // Ends every transfer in progress and joins the threads; the site may be started again.
  void Stop();

  int Port() const;                                    // 0 before Start
  std::string HostPort() const;                        // "127.0.0.1:12345"
  std::string Url(std::string_view path = "/") const;  // "http://127.0.0.1:12345" + path

  DemoSiteOptions Options() const;
  // Replaces every switch (bounded, see Bounded()); restarts the count of empty answers and
  // applies refuseConnections as SetRefusing does.
  bool SetOptions(const DemoSiteOptions& options);
  void SetEmptySearchAnswers(int count);  // the next `count` search posts get an empty body
  void SetDelay(int delayMs, bool everyRequest = false);
  // Stops listening (connections are refused, transfers in progress end) or listens again on
  // the same port; false when the port cannot be bound again.
  bool SetRefusing(bool refusing);

  // What the site received: every POST to the search path, counted and kept as sent.
  int SearchPostCount() const;
  std::vector<std::string> SearchBodies() const;
  // Every request to the file server in the order they were answered (the first 10000 kept),
  // bytesSent and ended as they stand now.
  std::vector<DemoFileRequest> FileRequests() const;
  // Forgets the search posts and the file requests.
  void ClearRecords();

  // The books this site serves with its present options.
  std::vector<DemoBook> Catalogue() const;

 private:
  struct Snapshot;
  struct FileRecord;
  using ByteSource = std::function<void(std::uint64_t offset, std::size_t length, std::string&)>;

  bool Listen(int port);
  void StopListening();
  Snapshot TakeSnapshot() const;
  bool RecordSearchPost(const std::string& body);
  void PublishFileRecord(const std::shared_ptr<FileRecord>& record);
  bool TakeDropOnce();
  bool Pause(int delayMs) const;
  void Answer(const httplib::Request& request, httplib::Response& response);
  void AnswerGet(const Snapshot& snapshot, const httplib::Request& request, const std::string& path,
                 httplib::Response& response);
  void AnswerSearch(const Snapshot& snapshot, const std::string& body, bool emptyAnswer,
                    httplib::Response& response);
  void AnswerFile(const Snapshot& snapshot, const httplib::Request& request,
                  const std::string& path, httplib::Response& response);
  // The validators, the status and the headers of a book's answer, into `record` too.
  void AnswerBook(const Snapshot& snapshot, const DemoBook& book, FileRecord& record,
                  httplib::Response& response);
  void AnswerEndlessly(const Snapshot& snapshot, const std::shared_ptr<FileRecord>& record,
                       httplib::Response& response);
  void ServePage(const Snapshot& snapshot, PageStream page, int status, bool searchAnswer,
                 httplib::Response& response, const std::shared_ptr<FileRecord>& record = nullptr);
  // Sends `length` bytes made by `source`, `rate` bytes a second (0: at once), and closes the
  // connection once `stopAt` of them are out.
  void Provide(httplib::Response& response, std::uint64_t length, std::uint64_t stopAt,
               std::uint64_t rate, const char* type, ByteSource source,
               const std::shared_ptr<FileRecord>& record);

  // Start, Stop and SetRefusing, one at a time.
  mutable std::mutex lifeMutex_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  bool started_ = false;
  std::atomic<int> port_ = 0;  // read by the serving threads

  // The switches and the records.
  mutable std::mutex stateMutex_;
  DemoSiteOptions options_;
  std::shared_ptr<const std::vector<DemoBook>> catalogue_;
  int emptyAnswersLeft_ = 0;
  int searchPosts_ = 0;
  std::vector<std::string> searchBodies_;
  std::vector<std::shared_ptr<FileRecord>> fileRecords_;

  // Set while the listener shuts down, so waits and trickling transfers end at once.
  mutable std::mutex wakeMutex_;
  mutable std::condition_variable wake_;
  bool goingDown_ = false;
};
