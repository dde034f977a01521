/*
 * Turns a download's outcome into the reader's words and shows the download side's notices.
 * SaveFailureNotice picks its words by the kind of SaveFailure, drawing on FileFailureText and
 * TransferFailureText for the reason and adding the resume note when the part file was kept.
 * SavedLine builds the success line from the chapter report, using NumberWords.
 * TransferFailureText reads the current web settings on each call, so the stall window and size
 * limit it quotes are the ones in force then.
 */
#include "app/windows/download_notice.h"

#include <cstdint>
#include <vector>

#include "core/formatted_save.h"
#include "core/save_book.h"
#include "sys/timed_notice.h"
#include "web/web_settings.h"

namespace {

// kNone and kOther have no words of their own and fall through to the general text after the
// switch.
std::string FileFailureText(FileFailure failure) {
  switch (failure) {
    case FileFailure::kNoSpace:
      return "磁盘空间不足";
    case FileFailure::kNoPermission:
      return "没有写入权限";
    case FileFailure::kFolderGone:
      return "文件夹不存在";
    case FileFailure::kNameTooLong:
      return "文件名太长";
    case FileFailure::kNone:
    case FileFailure::kOther:
      break;
  }
  return "无法写入文件";
}

// "1024 MB", or bytes when the limit is no whole number of MB.
std::string SizeLimitText(std::uint64_t bytes) {
  // A limit below 1 MiB or not a whole number of MiB prints as bytes, so 0 gives "0 字节" and
  // 1073741824 gives "1024 MB".
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
  return std::to_string(bytes) + " 字节";
}

// "60秒", "0.5秒".
std::string SecondsText(long ms) {
  // Only tenths are kept, cut down, so 1500 gives "1.5秒" and 1250 gives "1.2秒".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + "秒";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + "秒";
}

std::string TransferFailureText(TransferFailure failure) {
  const WebSettings settings = CurrentWebSettings();
  switch (failure) {
    case TransferFailure::kConnect:
      return "无法连接服务器";
    case TransferFailure::kTls:
      return "安全连接失败";
    case TransferFailure::kStalled:
      return "服务器停止发送数据（" + SecondsText(StallWindowMs(settings)) + "内收到不足1 KB）";
    case TransferFailure::kTimedOut:
      return "服务器响应超时";
    case TransferFailure::kTooLarge:
      return "小说超过大小上限（" + SizeLimitText(settings.maxBookBytes) + "）";
    case TransferFailure::kCutShort:
      return "连接中断，没有收全";
    case TransferFailure::kTooManyRedirects:
      return "重定向次数过多";
    case TransferFailure::kHeadersTooLarge:
      return "服务器的响应头过大";
    default:
      break;
  }
  return "传输失败";
}

}  // namespace

void ShowDownloadNotice(std::string_view message, std::optional<WindowHandle> owner) {
  NoticeOptions options;
  options.owner = std::move(owner);
  options.timeoutMs = kDownloadNoticeMs;
  ShowTimedNotice(message, options);
}

std::string SaveFailureNotice(const SavedBook& saved) {
  // The resume note is added only to failed transfers, bad statuses and cancels.
  const std::string resume = saved.partKept ? "，再次下载时续传" : "";
  switch (saved.failure) {
    case SaveFailure::kUnusableName:
      return "书名无法用作文件名！";
    case SaveFailure::kDownload:
      // A transfer failure is reported first. Without one, a status outside 200–299 is reported
      // next, so 404 gives "HTTP 404". A 2xx status with no transfer failure means nothing
      // arrived.
      if (saved.transfer != TransferFailure::kNone) {
        return "下载失败：" + TransferFailureText(saved.transfer) + resume;
      }
      if (saved.httpStatus < 200 || saved.httpStatus > 299) {
        return "下载失败：HTTP " + std::to_string(saved.httpStatus) + resume;
      }
      return "下载失败：没有收到任何数据";
    case SaveFailure::kWebPage:
      return "下载失败：服务器返回的是网页，不是小说文本";
    case SaveFailure::kWrite:
      return "保存失败：" + FileFailureText(saved.file);
    case SaveFailure::kFinish:
      return "保存失败：无法生成小说文件";
    case SaveFailure::kCancelled:
      return "下载已取消" + resume;
    case SaveFailure::kNone:
      break;
  }
  // kNone, a saved book, gives the empty string.
  return {};
}

namespace {

// "57", "57、58、60", "57、58、60 等 12 处": the first three, then how many in all.
std::string NumberWords(const std::vector<std::int64_t>& numbers, std::uint64_t total) {
  std::string words;
  // At most three numbers are written, and total is counted separately: {57, 58, 60} with total 12
  // gives "57、58、60 等 12 处".
  for (size_t i = 0; i < numbers.size() && i < 3; ++i) {
    words += (i == 0 ? "" : "、") + std::to_string(numbers[i]);
  }
  if (total > 3) words += " 等 " + std::to_string(total) + " 处";
  return words;
}

}  // namespace

std::string SavedLine(const FormattedSave& saved) {
  const ChapterReport& chapters = saved.formatted.chapters;
  std::string line = "已保存到：" + saved.saved.path;
  // A chapter count of zero leaves the chapter part out.
  if (chapters.count > 0) line += " · 共 " + std::to_string(chapters.count) + " 章";
  if (!chapters.missing.empty()) {
    line += " · 缺第 " + NumberWords(chapters.missing, chapters.missingTotal) + " 章";
  }
  if (!chapters.duplicated.empty()) {
    line += " · 重复第 " + NumberWords(chapters.duplicated, chapters.duplicatedTotal) + " 章";
  }
  if (saved.formatted.undecodableBytes > 0) {
    line += " · " + std::to_string(saved.formatted.undecodableBytes) + " 个字节无法解码";
  }
  return line;
}
