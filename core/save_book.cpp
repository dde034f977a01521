#include "core/save_book.h"

#include "sys/file_write.h"
#include "sys/paths.h"
#include "text/safe_file_name.h"
#include "text/text_find.h"
#include "text/text_helpers.h"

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

// Why the download cannot be saved; "" when it can.
std::string DownloadFailure(const DownloadStatus& status, const Bytes& bytes) {
  if (status.transferFailed) return status.error.empty() ? "the transfer failed" : status.error;
  if (status.httpStatus < 200 || status.httpStatus > 299) {
    return "HTTP " + std::to_string(status.httpStatus);
  }
  if (bytes.empty()) return "nothing was received";
  return {};
}

}  // namespace

std::string BookFilePath(std::string_view directory, std::string_view bookName) {
  const std::string name = SafeFileName(bookName);
  if (name.empty()) return {};
  std::string path(directory);
  if (!path.empty() && !EndsWithSeparator(path, "/") && !EndsWithSeparator(path, "\\")) {
    path += kPathSeparator;
  }
  return path + name + ".txt";
}

SavedBook DownloadAndSaveBook(std::string_view address, std::string_view directory,
                              std::string_view bookName, const DownloadProgress& progress) {
  SavedBook result;
  result.address = address;
  result.path = BookFilePath(directory, bookName);
  if (result.path.empty()) {
    result.failure = SaveFailure::kUnusableName;
    return result;
  }
  DownloadStatus status;
  const Bytes bytes = DownloadWhole(result.address, &status, progress);
  result.httpStatus = status.transferFailed ? 0 : status.httpStatus;
  result.detail = DownloadFailure(status, bytes);
  if (!result.detail.empty()) {
    result.failure = SaveFailure::kDownload;
    return result;
  }
  std::string reason;
  if (!WriteWholeFile(result.path, bytes, &reason)) {
    result.failure = SaveFailure::kWrite;
    result.detail = reason;
  }
  return result;
}

bool IsWebPage(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const size_t start = bytes.find_first_not_of(" \t\r\n\f\v");
  if (start == std::string_view::npos) return false;
  const std::string head = TextLower(bytes.substr(start, 14));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}
