#pragma once
// Everything one address serves, in one blocking GET: redirects followed, no header chosen by
// the tool unless a resume asks for the rest of a resource. The body streams to the caller's
// callbacks as it arrives, never all into memory. Without a resume the status is not looked
// at, so an error page's body comes like any other; callers that care read the head.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "web/transfer_failure.h"

// The head of the final response, as far as a download needs it.
struct DownloadResponse {
  long httpStatus = 0;
  std::optional<std::uint64_t> length;  // this response's Content-Length, when it gave one
  std::uint64_t rangeStart = 0;         // where a 206's body starts in the resource
  bool partial = false;                 // 206: the body is the rest from rangeStart
  std::string etag;                     // validators, trimmed, as sent ("" when absent)
  std::string lastModified;
};

struct DownloadStatus {
  long httpStatus = 0;          // the final response's status; 0 when none arrived
  bool transferFailed = false;  // failure != kNone
  std::string error;            // the failure's detail, plain ASCII, when transferFailed
  TransferFailure failure = TransferFailure::kNone;
  DownloadResponse response;    // the head handed to onResponse (httpStatus 0 when none)
  std::uint64_t bodyBytes = 0;  // body bytes handed to onData
};

// Each may be left empty. None may let an exception out: one that does ends the transfer
// (std::bad_alloc as kTooLarge, others as kOther).
struct DownloadCallbacks {
  // Once, when the final response's head is in, before any body byte. False ends the
  // transfer as kRefusedByCaller.
  std::function<bool(const DownloadResponse&)> onResponse;
  // The body's bytes in order. False ends the transfer as kSinkFailed.
  std::function<bool(std::string_view chunk)> onData;
  // After each chunk: bytes of the resource so far (a 206's rangeStart included) and its
  // whole size when known (else 0). False ends the transfer as kAborted.
  std::function<bool(std::uint64_t received, std::uint64_t total)> onProgress;
};

struct DownloadRequest {
  // Above 0: only the rest from this byte is asked for, "Range: bytes=<resumeFrom>-", and
  // with a validator "If-Range: <validator>". The answer must then be a 206 starting at
  // resumeFrom (to be appended) or a 200 (the whole resource again); any other ends the
  // transfer as kOther before its body.
  std::uint64_t resumeFrom = 0;
  std::string validator;  // an ETag or Last-Modified value; control bytes make it kOther
  // The largest resource accepted, bytes before a 206's start included; 0: the settings'
  // maxBookBytes. An announced length above it fails at once, a body growing past it as
  // soon as it does (kTooLarge).
  std::uint64_t maxBytes = 0;
  const std::atomic<bool>* abort = nullptr;  // set by another thread: kAborted
};

// An address without "http://" or "https://" (any letter case) gets "http://" in front,
// written back into `address`. The transfer obeys the settings' connect time-out, stall
// window and redirect limit; it has no overall time limit.
DownloadStatus DownloadWhole(std::string& address, const DownloadRequest& request,
                             const DownloadCallbacks& callbacks);

// Called as bytes arrive: received so far, and the total when the server said it (else 0).
// Returning false aborts the transfer.
using DownloadProgress = std::function<bool(std::uint64_t received, std::uint64_t total)>;

// The streaming DownloadWhole gathered into memory: the body, or empty on any failure.
Bytes DownloadWhole(std::string& address, DownloadStatus* status = nullptr,
                    const DownloadProgress& progress = {});
