#include "core/save_book.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "core/part_file.h"
#include "core/resume_record.h"
#include "sys/paths.h"
#include "text/safe_file_name.h"
#include "text/text_find.h"
#include "text/text_helpers.h"
#include "web/web_settings.h"

namespace {

// True when the last character of `text` is `separator`. Searched from the start so that a
// "\" which is the second byte of a double-byte character does not count.
bool EndsWithSeparator(std::string_view text, std::string_view separator) {
  const int last = static_cast<int>(text.size());
  for (int at = TextFind(text, separator); at != -1; at = TextFind(text, separator, at + 1)) {
    if (at == last) return true;
  }
  return false;
}

// The address as DownloadWhole fetches it, known before the request so that the resume
// record can be matched against it.
std::string WithScheme(std::string_view address) {
  const std::string lower = TextLower(address.substr(0, 8));
  if (lower.starts_with("http://") || lower.starts_with("https://")) return std::string(address);
  return "http://" + std::string(address);
}

// What to resume with: a strong ETag, else the date, else a weak ETag (a server must answer
// If-Range with a weak one by sending everything, which is still right).
std::string ValidatorOf(const DownloadResponse& response) {
  if (!response.etag.empty() && !response.etag.starts_with("W/")) return response.etag;
  if (!response.lastModified.empty()) return response.lastModified;
  return response.etag;
}

// Whether the bytes received before this failure are worth continuing from.
bool CanResumeAfter(TransferFailure kind) {
  switch (kind) {
    case TransferFailure::kNone:
    case TransferFailure::kTooLarge:
    case TransferFailure::kSinkFailed:
    case TransferFailure::kRefusedByCaller:
      return false;
    default:
      return true;
  }
}

bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

std::string SizeLimitText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
  return std::to_string(bytes) + " bytes";
}

std::string TransferDetail(const DownloadStatus& status) {
  if (status.failure == TransferFailure::kTooLarge) {
    return "the book is larger than the limit of " +
           SizeLimitText(CurrentWebSettings().maxBookBytes);
  }
  std::string detail(TransferFailureWords(status.failure));
  if (!status.error.empty()) detail += ": " + status.error;
  return detail;
}

FinishResult RenameOnto(const std::filesystem::path& part, const std::filesystem::path& book) {
  // rename replaces whatever has the book's name, a link included, and never follows it.
  if (std::rename(part.c_str(), book.c_str()) == 0) return {};
  const FileFailure kind = FileFailureOf(errno);
  return {false, kind, std::string(FileFailureWords(kind))};
}

// One download into the part file, from the request to the book's file.
class BookDownload {
 public:
  BookDownload(std::string address, const std::string& txtPath, std::string bookPath,
               const SaveOptions& options)
      : address_(std::move(address)),
        partPath_(NativePath(PartFilePath(txtPath))),
        recordPathText_(ResumeRecordPath(txtPath)),
        recordPath_(NativePath(recordPathText_)),
        bookPath_(NativePath(bookPath)),
        options_(options) {}

  SavedBook Run(SavedBook result);

 private:
  void PrepareResume();
  bool OnResponse(const DownloadResponse& response);
  bool OnData(std::string_view chunk);
  bool OnProgress(std::uint64_t received, std::uint64_t total) const;
  SavedBook Failed(SavedBook result, SaveFailure failure, std::string detail) const;
  // After a failure once the answer was taken: keeps the part for a resume when it can.
  void KeepOrDiscard(SavedBook& result, bool resumable);
  void Discard();
  void Finish(SavedBook& result);

  std::string address_;
  std::filesystem::path partPath_;
  std::string recordPathText_;
  std::filesystem::path recordPath_;
  std::filesystem::path bookPath_;
  const SaveOptions& options_;

  PartFile part_;
  WebPageCheck check_;
  std::string validator_;         // the one to resume with, when the part came with one
  std::uint64_t resumeFrom_ = 0;  // a resume is asked for from this byte
  bool taken_ = false;            // the answer was taken: the part was created or is added to
  bool appending_ = false;        // the answer is the rest of the part
  bool webPage_ = false;
  int writeError_ = 0;
  long refusedStatus_ = 0;
};

void BookDownload::PrepareResume() {
  const std::optional<ResumeRecord> record = ReadResumeRecord(recordPathText_);
  if (!record || record->address != address_) return;
  if (part_.OpenToAppend(partPath_) != 0) return;
  if (part_.Size() == 0) {
    part_.Close();
    return;
  }
  resumeFrom_ = part_.Size();
  validator_ = record->validator;
}

bool BookDownload::OnResponse(const DownloadResponse& response) {
  if (response.partial) {
    // DownloadWhole has checked that the rest starts where the part ends.
    if (resumeFrom_ == 0) {
      refusedStatus_ = response.httpStatus;
      return false;
    }
    taken_ = appending_ = true;
    return true;
  }
  if (!IsSuccessStatus(response.httpStatus)) {
    refusedStatus_ = response.httpStatus;
    return false;
  }
  // The whole book (again): the part starts over.
  resumeFrom_ = 0;
  validator_ = ValidatorOf(response);
  taken_ = true;
  if ((writeError_ = part_.Create(partPath_)) != 0) return false;
  const ResumeRecord record{address_, validator_};
  if (!CanKeep(record)) {
    validator_.clear();
    RemoveFile(recordPath_);
    return true;
  }
  return (writeError_ = WriteResumeRecord(recordPathText_, record)) == 0;
}

bool BookDownload::OnData(std::string_view chunk) {
  // A resumed part's start was checked by the download that began it.
  if (!appending_ && check_.Feed(chunk) == WebPageCheck::Verdict::kWebPage) {
    webPage_ = true;
    return false;
  }
  return (writeError_ = part_.Write(chunk)) == 0;
}

bool BookDownload::OnProgress(std::uint64_t received, std::uint64_t total) const {
  if (!options_.progress) return true;
  return options_.progress({received, total, appending_ ? resumeFrom_ : 0});
}

SavedBook BookDownload::Failed(SavedBook result, SaveFailure failure, std::string detail) const {
  result.failure = failure;
  result.detail = std::move(detail);
  return result;
}

void BookDownload::KeepOrDiscard(SavedBook& result, bool resumable) {
  part_.Close();
  const bool checked = appending_ || check_.Current() == WebPageCheck::Verdict::kText;
  if (resumable && checked && !validator_.empty() && part_.Size() > 0) {
    result.partKept = true;
    return;
  }
  Discard();
}

void BookDownload::Discard() {
  part_.Close();
  RemoveFile(partPath_);
  RemoveFile(recordPath_);
}

void BookDownload::Finish(SavedBook& result) {
  if (const int error = part_.Finish(); error != 0) {
    Discard();
    result.file = FileFailureOf(error);
    result =
        Failed(std::move(result), SaveFailure::kWrite, std::string(FileFailureWords(result.file)));
    return;
  }
  const FinishResult finished =
      options_.finish ? options_.finish(partPath_, bookPath_) : RenameOnto(partPath_, bookPath_);
  // Whatever the step left, nothing of the download stays beside the book.
  RemoveFile(partPath_);
  RemoveFile(recordPath_);
  if (!finished.done) {
    result.file = finished.file;
    result = Failed(
        std::move(result),
        finished.file != FileFailure::kNone ? SaveFailure::kWrite : SaveFailure::kFinish,
        finished.detail.empty() ? std::string(FileFailureWords(finished.file)) : finished.detail);
  }
}

SavedBook BookDownload::Run(SavedBook result) {
  PrepareResume();
  DownloadRequest request;
  request.resumeFrom = resumeFrom_;
  request.validator = validator_;
  request.abort = options_.cancel;
  DownloadCallbacks callbacks;
  callbacks.onResponse = [this](const DownloadResponse& response) { return OnResponse(response); };
  callbacks.onData = [this](std::string_view chunk) { return OnData(chunk); };
  callbacks.onProgress = [this](std::uint64_t received, std::uint64_t total) {
    return OnProgress(received, total);
  };
  // The fronts say at once that this download continues a part.
  if (resumeFrom_ > 0 && options_.progress && !options_.progress({resumeFrom_, 0, resumeFrom_})) {
    result.partKept = true;
    return Failed(std::move(result), SaveFailure::kCancelled, "stopped");
  }
  const DownloadStatus status = DownloadWhole(result.address, request, callbacks);
  result.fetchedBytes = status.bodyBytes;
  result.httpStatus =
      status.response.httpStatus != 0 ? status.response.httpStatus : status.httpStatus;
  result.resumedFrom = appending_ ? resumeFrom_ : 0;

  if (webPage_) {
    Discard();
    return Failed(std::move(result), SaveFailure::kWebPage,
                  "the server sent a web page, not the book's text");
  }
  if (writeError_ != 0) {
    Discard();
    result.file = FileFailureOf(writeError_);
    return Failed(std::move(result), SaveFailure::kWrite,
                  std::string(FileFailureWords(result.file)));
  }
  if (status.transferFailed && !taken_) {
    // Nothing of this answer was taken: a part from before stays as it was, unless the
    // server says it cannot be continued.
    part_.Close();
    if (resumeFrom_ > 0 && result.httpStatus == 416) {
      Discard();
    } else {
      result.partKept = resumeFrom_ > 0;
    }
    if (status.failure == TransferFailure::kAborted) {
      return Failed(std::move(result), SaveFailure::kCancelled, "stopped");
    }
    const long answered = refusedStatus_ != 0 ? refusedStatus_ : result.httpStatus;
    if ((status.failure == TransferFailure::kRefusedByCaller ||
         status.failure == TransferFailure::kOther) &&
        answered != 0 && (!IsSuccessStatus(answered) || refusedStatus_ != 0)) {
      result.httpStatus = answered;
      return Failed(std::move(result), SaveFailure::kDownload, "HTTP " + std::to_string(answered));
    }
    result.transfer = status.failure;
    return Failed(std::move(result), SaveFailure::kDownload, TransferDetail(status));
  }
  if (status.transferFailed) {
    KeepOrDiscard(result, CanResumeAfter(status.failure));
    if (status.failure == TransferFailure::kAborted) {
      return Failed(std::move(result), SaveFailure::kCancelled, "stopped");
    }
    result.transfer = status.failure;
    return Failed(std::move(result), SaveFailure::kDownload, TransferDetail(status));
  }

  if (!appending_ && check_.Finish() == WebPageCheck::Verdict::kWebPage) {
    Discard();
    return Failed(std::move(result), SaveFailure::kWebPage,
                  "the server sent a web page, not the book's text");
  }
  const DownloadResponse& response = status.response;
  if (response.length && part_.Size() != response.rangeStart + *response.length) {
    KeepOrDiscard(result, true);
    result.transfer = TransferFailure::kCutShort;
    return Failed(std::move(result), SaveFailure::kDownload,
                  std::string(TransferFailureWords(TransferFailure::kCutShort)));
  }
  if (part_.Size() == 0) {
    Discard();
    return Failed(std::move(result), SaveFailure::kDownload, "nothing was received");
  }
  result.bookBytes = part_.Size();
  Finish(result);
  return result;
}

}  // namespace

std::string BookFilePath(std::string_view directory, std::string_view bookName,
                         std::string_view extension) {
  const std::string name = SafeFileName(bookName);
  if (name.empty()) return {};
  std::string path(directory);
  if (!path.empty() && !EndsWithSeparator(path, "/") && !EndsWithSeparator(path, "\\")) {
    path += kPathSeparator;
  }
  return path + name + std::string(extension);
}

std::string PartFilePath(std::string_view bookTxtPath) {
  return std::string(bookTxtPath) + ".part";
}

std::string ResumeRecordPath(std::string_view bookTxtPath) {
  return std::string(bookTxtPath) + ".resume";
}

SavedBook DownloadAndSaveBook(std::string_view address, std::string_view directory,
                              std::string_view bookName, const SaveOptions& options) {
  SavedBook result;
  result.address = WithScheme(address);
  const std::string txtPath = BookFilePath(directory, bookName);
  result.path = BookFilePath(directory, bookName, options.extension);
  if (txtPath.empty()) {
    result.failure = SaveFailure::kUnusableName;
    result.detail = "the book's name leaves no usable file name";
    return result;
  }
  try {
    BookDownload download(result.address, txtPath, result.path, options);
    return download.Run(result);
  } catch (const std::bad_alloc&) {
    // The part, if any, was closed on the way out and stays as the run left it.
    result.failure = SaveFailure::kDownload;
    result.transfer = TransferFailure::kOther;
    result.detail = "out of memory";
    return result;
  }
}
