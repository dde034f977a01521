#include "web/download_whole.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "text/text_helpers.h"
#include "web/curl_transfer.h"
#include "web/header_scan.h"
#include "web/response_head.h"
#include "web/web_settings.h"

namespace {

// The in-memory form reserves from the announced length, so a large body is not copied as it
// grows; never more than this up front.
constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;

// libcurl reads 16 KiB per call by default, so a large book costs a receive, a poll and a
// callback every 16 KiB; larger reads cut that overhead several times over.
constexpr long kReceiveBufferBytes = 512 * 1024;

bool HasHttpScheme(std::string_view address) {
  const std::string lower = TextLower(address.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// A validator goes onto the wire as a header value: no control byte may ride along.
bool IsUsableValidator(std::string_view validator) {
  return std::none_of(validator.begin(), validator.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// a + b > limit, without overflow (a range start comes from the server and may be anything).
bool SumExceeds(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
  return a > limit || b > limit - a;
}

// One download in flight: what the callbacks of libcurl share.
struct Transfer {
  CURL* easy = nullptr;
  const DownloadRequest* request = nullptr;
  const DownloadCallbacks* callbacks = nullptr;
  std::uint64_t limit = 0;
  ResponseHeadReader head{true};
  CallbackStop stop;
  DownloadResponse response;
  bool delivered = false;
  std::uint64_t received = 0;  // body bytes handed on

  // Runs a caller's callback; an exception it lets out ends the transfer.
  template <typename Call>
  bool Guarded(Call&& call) {
    try {
      return call();
    } catch (const std::bad_alloc&) {
      return Fail(TransferFailure::kTooLarge, "out of memory");
    } catch (...) {
      return Fail(TransferFailure::kOther, "a download callback failed");
    }
  }

  // Notes why the transfer ends; false, for the callback to pass on.
  bool Fail(TransferFailure kind, std::string_view detail) noexcept {
    stop.Stop(kind, detail);
    return false;
  }

  std::uint64_t Total() const {
    return response.length ? response.rangeStart + *response.length : 0;
  }

  // The answer's head is in: check it against the request and the limit, then hand it on.
  bool Deliver();
  bool Take(std::string_view chunk);
};

bool Transfer::Deliver() {
  delivered = true;
  const ResponseHead& seen = head.Head();
  response.httpStatus = seen.status;
  if (response.httpStatus == 0)
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.httpStatus);
  response.length = seen.contentLength;
  response.partial = response.httpStatus == 206;
  response.rangeStart = response.partial ? seen.rangeStart.value_or(0) : 0;
  response.etag = seen.etag;
  response.lastModified = seen.lastModified;

  const std::uint64_t from = request->resumeFrom;
  if (from > 0) {
    if (response.partial && seen.rangeStart != from) {
      return Fail(TransferFailure::kOther,
                  "the server sent a range other than the one from byte " + std::to_string(from));
    }
    if (!response.partial && response.httpStatus != 200) {
      return Fail(TransferFailure::kOther, "HTTP " + std::to_string(response.httpStatus) +
                                               " to a request for the bytes from " +
                                               std::to_string(from));
    }
  }
  if (response.length && SumExceeds(response.rangeStart, *response.length, limit)) {
    return Fail(TransferFailure::kTooLarge,
                "announced " + std::to_string(response.rangeStart + *response.length) +
                    " bytes, more than the limit of " + std::to_string(limit));
  }
  if (callbacks->onResponse && !Guarded([this] { return callbacks->onResponse(response); })) {
    return Fail(TransferFailure::kRefusedByCaller, "the caller refused the response");
  }
  return true;
}

bool Transfer::Take(std::string_view chunk) {
  if (!delivered && !Deliver()) return false;
  if (SumExceeds(response.rangeStart, received + chunk.size(), limit)) {
    return Fail(TransferFailure::kTooLarge,
                "the body grew past the limit of " + std::to_string(limit) + " bytes");
  }
  if (callbacks->onData && !Guarded([this, chunk] { return callbacks->onData(chunk); })) {
    return Fail(TransferFailure::kSinkFailed, "the caller could not take the data");
  }
  received += chunk.size();
  if (callbacks->onProgress &&
      !Guarded([this] { return callbacks->onProgress(response.rangeStart + received, Total()); })) {
    return Fail(TransferFailure::kAborted, "aborted by the progress callback");
  }
  return true;
}

// libcurl's callbacks let no exception out: bookkeeping that runs out of memory ends the
// transfer instead.
size_t ReceiveHeader(char* data, size_t size, size_t count, void* opaque) {
  auto& transfer = *static_cast<Transfer*>(opaque);
  const size_t length = size * count;
  try {
    switch (transfer.head.AddLine({data, length})) {
      case ResponseHeadReader::Step::kTooLarge:
        return transfer.stop.Stop(
            TransferFailure::kHeadersTooLarge,
            "a response head grew past " + std::to_string(kMaxHeaderBlockBytes) + " bytes");
      case ResponseHeadReader::Step::kFinalHead:
        return transfer.Deliver() ? length : 0;
      case ResponseHeadReader::Step::kMore:
        break;
    }
  } catch (const std::bad_alloc&) {
    return transfer.stop.Stop(TransferFailure::kHeadersTooLarge, "out of memory");
  }
  return length;
}

// Redirect bodies are skipped by libcurl, so every call belongs to the final response.
size_t ReceiveBody(char* data, size_t size, size_t count, void* opaque) {
  auto& transfer = *static_cast<Transfer*>(opaque);
  const size_t length = size * count;
  try {
    return transfer.Take({data, length}) ? length : 0;
  } catch (const std::bad_alloc&) {
    return transfer.stop.Stop(TransferFailure::kTooLarge, "out of memory");
  }
}

DownloadStatus Failed(TransferFailure kind, std::string detail) {
  DownloadStatus status;
  status.failure = kind;
  status.transferFailed = true;
  status.error = std::move(detail);
  return status;
}

DownloadStatus Download(std::string& address, const DownloadRequest& request,
                        const DownloadCallbacks& callbacks) {
  if (!HasHttpScheme(address)) address.insert(0, "http://");
  if (request.resumeFrom > 0 && !IsUsableValidator(request.validator)) {
    return Failed(TransferFailure::kOther, "the validator holds a control character");
  }

  const WebSettings settings = CurrentWebSettings();
  CurlEasy easy = NewTransfer(settings);
  if (!easy) return Failed(TransferFailure::kOther, "could not create a transfer");
  CURL* handle = easy.get();
  // No header of the tool's choosing but a resume's: libcurl sends no User-Agent unless told;
  // Accept is its own addition and is silenced here.
  CurlSlist headers;
  bool listed = true;
  if (request.resumeFrom > 0) {
    listed = AppendHeader(headers, "Range: bytes=" + std::to_string(request.resumeFrom) + "-") &&
             (request.validator.empty() || AppendHeader(headers, "If-Range: " + request.validator));
  }
  if (!listed || !AppendHeader(headers, "Accept:")) {
    return Failed(TransferFailure::kOther, "out of memory");
  }

  Transfer transfer;
  transfer.easy = handle;
  transfer.request = &request;
  transfer.callbacks = &callbacks;
  transfer.limit = request.maxBytes > 0 ? request.maxBytes : settings.maxBookBytes;
  const std::string curlUrl = EscapeForRequestLine(address);
  curl_easy_setopt(handle, CURLOPT_URL, curlUrl.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ReceiveHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ReceiveBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);

  const TransferLimits limits{StallWindowMs(settings), 0};
  TransferError error = RunTransfer(handle, limits, request.abort, transfer.stop, transfer.head);
  // An answer without a body (or one whose head looked like a hop) is handed on at the end.
  if (!error.Failed() && !transfer.delivered && !transfer.Deliver()) error = transfer.stop.Error();

  DownloadStatus status;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status.httpStatus);
  status.failure = error.kind;
  status.transferFailed = error.Failed();
  status.error = std::move(error.detail);
  if (transfer.delivered) status.response = transfer.response;
  status.bodyBytes = transfer.received;
  return status;
}

}  // namespace

DownloadStatus DownloadWhole(std::string& address, const DownloadRequest& request,
                             const DownloadCallbacks& callbacks) {
  try {
    return Download(address, request, callbacks);
  } catch (const std::bad_alloc&) {
    return Failed(TransferFailure::kTooLarge, "out of memory");
  }
}

Bytes DownloadWhole(std::string& address, DownloadStatus* status,
                    const DownloadProgress& progress) {
  Bytes body;
  DownloadCallbacks callbacks;
  callbacks.onResponse = [&body](const DownloadResponse& response) {
    if (response.length) body.reserve(std::min(*response.length, kMaxReserve));
    return true;
  };
  callbacks.onData = [&body](std::string_view chunk) {
    body.insert(body.end(), chunk.begin(), chunk.end());
    return true;
  };
  callbacks.onProgress = progress;
  DownloadStatus local = DownloadWhole(address, DownloadRequest{}, callbacks);
  const bool failed = local.transferFailed;
  if (status != nullptr) *status = std::move(local);
  if (failed) return {};
  return body;
}
