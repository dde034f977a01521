/*
 * Builds and runs this module's libcurl transfers. NewTransfer gives an easy handle with the
 * shared options, and callers add headers with AppendHeader and escape the address with
 * EscapeForRequestLine. RunTransfer places the handle in a multi handle of its own, and Drive then
 * wakes at least every kWakeMs to check, in order: libcurl's own end, the abort flag, the stall
 * rule fed by ReceivedCounter, and the overall limit. RunTransfer ranks the reasons for an end:
 * first a stop noted by a callback, then a rule of the loop, then libcurl's code mapped by
 * FailureOfCurlCode with its text reduced to printable ASCII.
 */
#include "web/curl_transfer.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "text/hex_digits.h"
#include "web/stall_rule.h"

namespace {

// Lets the multi handle be cleaned up on every return path of RunTransfer.
struct CurlMultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// How often the run wakes to look at the abort flag and the clocks.
constexpr int kWakeMs = 25;

// Every byte received so far, headers included, never going down: libcurl's download count
// starts again with each hop of a redirect, so only growth is added.
class ReceivedCounter {
 public:
  // Suppose the first hop reaches 500 bytes, so total is 500. The next hop starts again at 100,
  // which adds nothing and sets last_ to 100. When it grows to 300, 200 more bytes are added,
  // giving a total of 700.
  std::uint64_t Update(CURL* easy) {
    curl_off_t down = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    const auto now = static_cast<std::uint64_t>(down > 0 ? down : 0) +
                     static_cast<std::uint64_t>(headers > 0 ? headers : 0);
    if (now > last_) total_ += now - last_;
    last_ = now;
    return total_;
  }

 private:
  std::uint64_t last_ = 0;
  std::uint64_t total_ = 0;
};

// "60 s", "0.3 s", "1.25 s".
std::string Seconds(long ms) {
  // 1250 ms prints "1.250", which becomes "1.25 s". 60000 ms prints "60.000" and loses its zeros
  // and then the point, giving "60 s".
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
  std::string seconds = text;
  while (seconds.back() == '0') seconds.pop_back();
  if (seconds.back() == '.') seconds.pop_back();
  return seconds + " s";
}

struct DriveResult {
  CURLcode code = CURLE_OK;
  TransferError ruled;  // set when a rule of the loop ended the transfer
};

// Reads queued messages until one reports the handle done. If none does, the result is a receive
// error, which FailureOfCurlCode maps according to how far the head got.
CURLcode FinishedCode(CURLM* multi) {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_RECV_ERROR;
}

// Drives `easy` inside `multi` until it ends or a rule ends it.
DriveResult Drive(CURLM* multi, CURL* easy, const TransferLimits& limits,
                  const std::atomic<bool>* abort) {
  using Clock = StallRule::Clock;
  const auto start = Clock::now();
  // The stall rule counts its window from the same start as the overall limit.
  StallRule stall(std::chrono::milliseconds(limits.stallWindowMs), start);
  ReceivedCounter received;
  for (;;) {
    int running = 0;
    const CURLMcode step = curl_multi_perform(multi, &running);
    if (step != CURLM_OK) {
      // A failure of the multi interface itself has no easy-handle code, so it is reported with
      // libcurl's multi error text.
      return {CURLE_FAILED_INIT, {TransferFailure::kOther, curl_multi_strerror(step)}};
    }
    // A finished transfer is checked before the abort flag, so a transfer that ended in this step
    // keeps its own result.
    if (running == 0) return {FinishedCode(multi), {}};
    if (abort != nullptr && abort->load()) {
      return {CURLE_ABORTED_BY_CALLBACK, {TransferFailure::kAborted, "aborted"}};
    }
    const auto now = Clock::now();
    // The stall rule is handed the byte count that never goes down, so a redirect hop that
    // restarts libcurl's count does not look like a stall.
    if (!stall.Alive(now, received.Update(easy))) {
      return {CURLE_OPERATION_TIMEDOUT,
              {TransferFailure::kStalled, "received fewer than " + std::to_string(kStallMinBytes) +
                                              " bytes in " + Seconds(limits.stallWindowMs)}};
    }
    // A limit of 0 switches the overall time-out off.
    if (limits.overallTimeoutMs > 0 &&
        now - start >= std::chrono::milliseconds(limits.overallTimeoutMs)) {
      return {CURLE_OPERATION_TIMEDOUT,
              {TransferFailure::kTimedOut, "not done within " + Seconds(limits.overallTimeoutMs)}};
    }
    // Waits for socket activity for at most kWakeMs, so the abort flag and the clocks are checked
    // again at least that often.
    curl_multi_poll(multi, nullptr, 0, kWakeMs, nullptr);
  }
}

// Marks controls, space, DEL and every byte of 0x80 or more.
bool IsUnsafeInRequestLine(unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; }

// libcurl's error text may quote a host or a header from the network: only printable ASCII
// passes, the rest becomes "?".
std::string PlainAscii(std::string_view text) {
  std::string plain(text);
  for (char& c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = '?';
  }
  return plain;
}

}  // namespace

CurlEasy NewTransfer(const WebSettings& settings) {
  WebGlobalInit();
  CurlEasy easy(curl_easy_init());
  // A failed init comes back as a null handle, with no options set.
  if (!easy) return easy;
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Both the first request and every redirect hop are held to http and https.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, settings.maxRedirects);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");  // "" also keeps *_proxy variables away
  // With a CA file given, the CA path is cleared, so only that file is used to verify.
  if (!settings.caFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  }
  return easy;
}

// curl_slist_append returns the list's head, a new one when the list was empty. The old head is
// released before the reset so the reset never frees nodes the grown list still uses. On failure,
// list keeps what it had.
bool AppendHeader(CurlSlist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// "a b" becomes "a%20b", and a byte 0xC4 becomes "%C4". Every other byte passes unchanged.
std::string EscapeForRequestLine(std::string_view url) {
  std::string escaped;
  escaped.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnsafeInRequestLine(byte)) {
      escaped.push_back('%');
      AppendHexByte(escaped, byte);
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

// Assigning detail may throw bad_alloc, which is caught because the method is noexcept. The kind
// is already set, so the stop still counts.
std::size_t CallbackStop::Stop(TransferFailure kind, std::string_view detail) noexcept {
  if (error_.Failed()) return 0;
  error_.kind = kind;
  try {
    error_.detail = detail;
  } catch (const std::bad_alloc&) {
    error_.detail.clear();
  }
  return 0;
}

TransferFailure FailureOfCurlCode(CURLcode code, const ResponseHeadReader& head) {
  // libcurl refuses a header line of over 100 KB before our callback sees it ("out of
  // memory" here, a code of its own in later versions); a head cut off that way is too large.
  if (head.InHead() && code == CURLE_OUT_OF_MEMORY) return TransferFailure::kHeadersTooLarge;
#if LIBCURL_VERSION_NUM >= 0x080600
  // This code exists only in libcurl 8.6.0 and later.
  if (code == CURLE_TOO_LARGE) return TransferFailure::kHeadersTooLarge;
#endif
  switch (code) {
    case CURLE_OK:
      return TransferFailure::kNone;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:  // only the connect time-out is libcurl's own
      return TransferFailure::kConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return TransferFailure::kTls;
    case CURLE_PARTIAL_FILE:
      return TransferFailure::kCutShort;
    case CURLE_RECV_ERROR:
      // A receive error before the final head is in says nothing about the body, so it stays
      // kOther.
      return head.FinalSeen() ? TransferFailure::kCutShort : TransferFailure::kOther;
    case CURLE_TOO_MANY_REDIRECTS:
      return TransferFailure::kTooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferFailure::kAborted;
    case CURLE_FILESIZE_EXCEEDED:
      return TransferFailure::kTooLarge;
    default:
      return TransferFailure::kOther;
  }
}

TransferError RunTransfer(CURL* easy, const TransferLimits& limits, const std::atomic<bool>* abort,
                          const CallbackStop& stop, const ResponseHeadReader& head) {
  // Each run has a multi handle of its own, freed on return.
  CurlMulti multi(curl_multi_init());
  if (!multi) return {TransferFailure::kOther, "out of memory"};
  // The error buffer lives on this stack, so it is detached from the easy handle before returning,
  // since the handle outlives this call.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  // This result stands if the easy handle cannot join the multi handle.
  DriveResult result{CURLE_FAILED_INIT, {TransferFailure::kOther, "could not start the transfer"}};
  if (curl_multi_add_handle(multi.get(), easy) == CURLM_OK) {
    result = Drive(multi.get(), easy, limits, abort);
    curl_multi_remove_handle(multi.get(), easy);
  }
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  // A callback's reason wins over a rule of the loop, which wins over libcurl's code.
  if (stop.Stopped()) return stop.Error();
  if (result.ruled.Failed()) return result.ruled;
  if (result.code == CURLE_OK) return {};
  // libcurl's own error text is used when it wrote one, else its generic text for the code. Either
  // is made printable ASCII.
  return {FailureOfCurlCode(result.code, head),
          PlainAscii(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result.code))};
}
