#pragma once
// What every transfer of this module shares: owned libcurl handles, the options that hold for
// all of them, and one blocking run that the stall rule, an overall limit or an abort flag can
// end. Internal to web/.

#include <atomic>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <string_view>

#include "web/response_head.h"
#include "web/transfer_failure.h"
#include "web/web_settings.h"

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// A fresh easy handle with the options every transfer shares: the settings' connect time-out,
// redirect limit and CA file, HTTP/1.1, http and https only, no signals, no proxy (not even
// one named by the environment). Null when libcurl cannot make one.
CurlEasy NewTransfer(const WebSettings& settings);

// Appends `line` to `list`; false (and `list` unchanged) when libcurl is out of memory.
bool AppendHeader(CurlSlist& list, const std::string& line);

// The address with every byte that may not stand in a request line as it is (controls,
// space, DEL, and bytes of 0x80 or more, which libcurl would otherwise escape in the path
// alone) written as "%" and two upper-case hex digits. Servers read both forms as the same
// bytes, so a code page 936 name reaches them unchanged.
std::string EscapeForRequestLine(std::string_view url);

struct TransferLimits {
  long stallWindowMs = 60'000;  // the stall rule's window
  long overallTimeoutMs = 0;    // the whole transfer's limit; 0: none
};

// Why one of our own callbacks ended the transfer; the first reason noted wins.
class CallbackStop {
 public:
  // Notes the reason, unless one is noted already, and returns 0: what a libcurl data
  // callback returns to end the transfer. Never throws (short of memory, the detail is lost).
  std::size_t Stop(TransferFailure kind, std::string_view detail) noexcept;
  bool Stopped() const { return error_.Failed(); }
  const TransferError& Error() const { return error_; }

 private:
  TransferError error_;
};

// Runs the transfer to its end and says why it failed, if it did: the stop a callback noted;
// else kAborted once `*abort` turns true, kStalled by the stall rule, kTimedOut past the
// overall limit; else libcurl's code as a kind, with its error text. `head` is the reader the
// header callback feeds: a receive error once the answer's head is in counts as cut short.
TransferError RunTransfer(CURL* easy, const TransferLimits& limits, const std::atomic<bool>* abort,
                          const CallbackStop& stop, const ResponseHeadReader& head);

// The kind a libcurl code stands for, when no rule of ours ended the transfer; `head` tells
// how far the response heads had come.
TransferFailure FailureOfCurlCode(CURLcode code, const ResponseHeadReader& head);
