#include "app/windows/download_notice.h"

#include "core/save_book.h"
#include "sys/timed_notice.h"

void ShowDownloadNotice(std::string_view message, std::optional<WindowHandle> owner) {
  NoticeOptions options;
  options.owner = std::move(owner);
  options.timeoutMs = kDownloadNoticeMs;
  ShowTimedNotice(message, options);
}

std::string SaveFailureNotice(const SavedBook& saved) {
  switch (saved.failure) {
    case SaveFailure::kUnusableName:
      return "书名无法用作文件名！";
    case SaveFailure::kDownload:
      if (saved.httpStatus == 0) return "下载失败：" + saved.detail;
      if (saved.httpStatus < 200 || saved.httpStatus > 299) {
        return "下载失败：HTTP " + std::to_string(saved.httpStatus);
      }
      return "下载失败：没有收到任何数据";
    case SaveFailure::kWrite:
      return "保存失败：" + saved.detail;
    case SaveFailure::kNone:
      break;
  }
  return {};
}
