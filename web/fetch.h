#pragma once
// One HTTP or HTTPS request, from start to end, with the engine's default header lines,
// redirect and cookie reporting. Each call stands alone (its own handle, no shared state), so
// calls may run on several threads at once. Failures give an empty body; nothing throws.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "web/transfer_failure.h"

// Why a call failed, for the fronts to word; kind kNone when the transfer went through,
// whatever the status.
struct FetchFailure {
  TransferFailure kind = TransferFailure::kNone;
  std::string detail;   // plain ASCII; empty when kind is kNone
  long httpStatus = 0;  // the final response's status; 0 when none arrived
};

// The optional parameters. An omitted in-parameter reads as empty or 0; a null out- or
// in/out-parameter is not reported. In/out parameters are rewritten only once the request has
// been opened, so a call that fails earlier leaves them as they were.
struct FetchParams {
  int method = 0;                            // 1: POST; other values GET; non-zero sends a body
  std::string_view bodyText;                 // body, when bodyBytes is empty
  std::string* cookies = nullptr;            // in/out: sent when non-empty, then merged
  std::string* responseCookies = nullptr;    // out: the name=value of each set-cookie line
  std::string* headers = nullptr;            // in/out: extra lines; then all that was sent
  std::string* location = nullptr;           // out: the location line, else the raw headers
  int noRedirect = 0;                        // non-zero: redirects are not followed
  Bytes* bodyBytes = nullptr;                // in/out: body bytes; filled from bodyText
  std::optional<std::string> proxy;          // host:port for plain-HTTP requests; "" = direct
  std::string* rawHeaders = nullptr;         // out: the final response's raw header block
  const std::atomic<bool>* abort = nullptr;  // set by another thread: the transfer ends
  FetchFailure* failure = nullptr;           // out: why the call failed; always written
};

// The wire carries the request line, Host, User-Agent, the final `headers` lines in order and
// Content-Length when a body is sent, nothing else. A user-agent line in `headers` travels
// instead of the agent field. The settings bound the call: connect time-out, stall window,
// pageTimeoutMs overall, maxPageBytes of body (an announced length above it fails before the
// body is read), redirect limit. A failed transfer (refused, stalled, timed out, too large,
// aborted, cut short, header block over 256 KiB) gives an empty body, "" raw headers and no
// response cookies; the merge into `cookies` still runs. With a proxy, redirects may lead to
// http only.
Bytes FetchBytes(std::string_view url, const FetchParams& params = {});

// FetchBytes with the body decoded from UTF-8 into a code page 936 text.
std::string FetchText(std::string_view url, const FetchParams& params = {});
