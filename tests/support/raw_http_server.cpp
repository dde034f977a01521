/*
 * Runs the loopback test server. One acceptor thread takes connections and starts a thread for
 * each. That thread reads requests in a loop, records each one under the shared mutex, asks the
 * responder for a reply and sends it, possibly delayed or paced. Every thread works on the one
 * State behind a pointer. Its stopping flag and stopped condition end every wait when the
 * destructor runs, and the destructor joins the acceptor before the connection threads. Free
 * helpers build response text and match header names for the recorded requests.
 */
#include "tests/support/raw_http_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/socket_io.h"

namespace nf_test {

namespace {

// Gives the reason phrase for the status line. A status not listed gets the text "Status", so 418
// yields "HTTP/1.1 418 Status".
std::string ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Matches the header name regardless of letter case, and the name must fill everything before the
// first colon. For "Host: x", the name "host" matches, but "hos" fails because the colon sits at
// 4, not 3. A line with no colon gives npos and never matches.
bool NameIs(std::string_view line, std::string_view name) {
  const size_t colon = line.find(':');
  if (colon != name.size()) return false;
  for (size_t i = 0; i < colon; ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) !=
        std::tolower(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string RecordedRequest::RequestLine() const { return head.substr(0, head.find("\r\n")); }

// Starts at the CR LF that ends the request line and walks from line to line. It stops at the
// empty line that closes the head, where end == start. A final line that has no CR LF is not
// returned.
std::vector<std::string> RecordedRequest::HeaderLines() const {
  std::vector<std::string> lines;
  size_t start = head.find("\r\n");
  while (start != std::string::npos) {
    start += 2;
    const size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    lines.push_back(head.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string RecordedRequest::Header(std::string_view name) const {
  return HeaderValue(head, name).value_or("");
}

// Counts through HeaderLines, so a header that is repeated, such as two Content-Length lines,
// counts once per line.
int RecordedRequest::HeaderCount(std::string_view name) const {
  int count = 0;
  for (const std::string& line : HeaderLines()) count += NameIs(line, name) ? 1 : 0;
  return count;
}

// For example, HttpResponse(404, "no") gives "HTTP/1.1 404 Not Found\r\nContent-Length:
// 2\r\n\r\nno". Extra header lines come before Content-Length.
std::string HttpResponse(int status, std::string_view body,
                         const std::vector<std::string>& headerLines, bool withLength) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
  for (const std::string& line : headerLines) response += line + "\r\n";
  if (withLength) response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  response += "\r\n";
  response += body;
  return response;
}

struct RawHttpServer::State {
  Responder responder;
  Socket listener;
  int port = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::condition_variable stopped;
  std::vector<RecordedRequest> requests;
  std::vector<std::thread> connections;
  std::thread acceptor;

  // Loops for as long as WaitReadable reports the listener ready, and skips a failed accept. Each
  // socket moves into its thread's lambda, so that thread owns it. The list is changed under the
  // mutex, which is the same mutex Serve locks.
  void Accept() {
    while (WaitReadable(listener.Fd(), stopping)) {
      Socket connection(accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!connection.Valid()) continue;
      const std::lock_guard lock(mutex);
      connections.emplace_back([this, c = std::move(connection)]() mutable { Serve(c); });
    }
  }

  // Records each request before the responder runs, so Requests() shows it even while the reply is
  // delayed. kKeepOpen loops to the next request. The thread returns when the read fails, when the
  // server stops during the delay, when a send fails, after kClose, or after kHold has waited an
  // hour or until the server stopped.
  void Serve(Socket& connection) {
    for (;;) {
      std::optional<HttpMessage> message = ReadHttpMessage(connection.Fd(), stopping);
      if (!message) return;
      RecordedRequest request{std::move(message->head), std::move(message->body)};
      {
        const std::lock_guard lock(mutex);
        requests.push_back(request);
      }
      const CannedReply reply = responder(request);
      if (reply.delay.count() > 0 && Wait(reply.delay)) return;
      if (!Send(connection.Fd(), reply)) return;
      if (reply.then == CannedReply::Then::kClose) return;
      if (reply.then == CannedReply::Then::kHold) {
        Wait(std::chrono::hours(1));
        return;
      }
    }
  }

  // Sends the reply at its pace; false when the peer went away or the server stopped.
  bool Send(int fd, const CannedReply& reply) {
    // With no pacing, all bytes go at once. Worked example with 10 bytes, burstBytes 4 and
    // pieceBytes 3: it sends 4, then 3 and 3, with pieceGap before each piece. Each gap returns
    // false if the server stops.
    if (reply.pieceBytes == 0) return SendAll(fd, reply.bytes);
    std::string_view rest = reply.bytes;
    const size_t burst = std::min(reply.burstBytes, rest.size());
    if (!SendAll(fd, rest.substr(0, burst))) return false;
    rest.remove_prefix(burst);
    while (!rest.empty()) {
      if (Wait(reply.pieceGap)) return false;
      const size_t piece = std::min(reply.pieceBytes, rest.size());
      if (!SendAll(fd, rest.substr(0, piece))) return false;
      rest.remove_prefix(piece);
    }
    return true;
  }

  // Sleeps for `duration` or until the server stops; true when it stopped.
  bool Wait(std::chrono::milliseconds duration) {
    // The predicate reads stopping under the mutex the destructor sets it under, so a notify
    // cannot slip in between the check and the sleep.
    std::unique_lock lock(mutex);
    return stopped.wait_for(lock, duration, [this] { return stopping.load(); });
  }
};

// Binds the listener and reads its port before the acceptor starts, so Port() is valid once the
// constructor returns. The acceptor captures the raw State pointer, which stays fixed while the
// server lives.
RawHttpServer::RawHttpServer(Responder responder) : state_(std::make_unique<State>()) {
  state_->responder = std::move(responder);
  state_->listener = BindLoopback();
  state_->port = LocalPort(state_->listener);
  state_->acceptor = std::thread([state = state_.get()] { state->Accept(); });
}

RawHttpServer::RawHttpServer(CannedReply reply)
    : RawHttpServer([reply = std::move(reply)](const RecordedRequest&) { return reply; }) {}

RawHttpServer::RawHttpServer(std::string replyBytes)
    : RawHttpServer(CannedReply{std::move(replyBytes)}) {}

// Sets stopping under the mutex and then wakes every Wait, so delayed, paced and held replies all
// end promptly.
RawHttpServer::~RawHttpServer() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopped.notify_all();
  state_->acceptor.join();
  // No new connection thread can start once the acceptor has ended.
  for (std::thread& connection : state_->connections) connection.join();
}

int RawHttpServer::Port() const { return state_->port; }

std::string RawHttpServer::Url(std::string_view path) const {
  return "http://" + HostPort() + std::string(path);
}

std::string RawHttpServer::HostPort() const { return "127.0.0.1:" + std::to_string(Port()); }

std::vector<RecordedRequest> RawHttpServer::Requests() const {
  const std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::size_t RawHttpServer::RequestCount() const {
  const std::lock_guard lock(state_->mutex);
  return state_->requests.size();
}

// Keeps the bound socket's descriptor until destruction, so no other listener can take this port
// meanwhile.
RefusingPort::RefusingPort() {
  Socket socket = BindLoopback(false);
  port_ = LocalPort(socket);
  fd_ = socket.Release();
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) close(fd_);
}

std::string RefusingPort::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace nf_test
