#pragma once
// Why a transfer failed, as a kind the fronts can word, with libcurl's own detail beside it.

#include <string>
#include <string_view>

enum class TransferFailure {
  kNone,
  kConnect,           // no connection (name not found, refused, connect time-out)
  kTls,               // the TLS handshake or the certificate check failed
  kStalled,           // too few bytes within the stall window
  kTimedOut,          // a page took longer than its overall limit
  kTooLarge,          // the body is (or was announced) larger than allowed, or did not fit
  kCutShort,          // the connection ended before the whole body arrived
  kTooManyRedirects,  // the redirect limit was reached
  kHeadersTooLarge,   // a response head grew past its limit
  kAborted,           // the abort flag or a progress callback ended it
  kSinkFailed,        // the caller could not take the body's bytes
  kRefusedByCaller,   // the caller refused the response on seeing its head
  kOther,             // anything else (a malformed address, a server that breaks HTTP, ...)
};

// A few plain English words for `kind` ("" never), e.g. "could not connect to the server".
std::string_view TransferFailureWords(TransferFailure kind);

// A failure and what libcurl (or the rule that ended the transfer) said about it.
struct TransferError {
  TransferFailure kind = TransferFailure::kNone;
  std::string detail;  // plain ASCII, empty when kind is kNone

  bool Failed() const { return kind != TransferFailure::kNone; }
};
