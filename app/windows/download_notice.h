#pragma once
// The notices of the download side: 3000 ms, the default title and style; and how the windows
// word a download's outcome.

#include <optional>
#include <string>
#include <string_view>

#include "sys/window_handle.h"

inline constexpr int kDownloadNoticeMs = 3000;

// Shows `message` for at most kDownloadNoticeMs, owned by `owner` when given, else by the
// first visible window of the program.
void ShowDownloadNotice(std::string_view message, std::optional<WindowHandle> owner = {});

struct SavedBook;
struct FormattedSave;

// What went wrong with a download that was not saved, as the windows say it: "下载失败："
// or "保存失败：" and the reason in the reader's words, "下载已取消" for a stopped download;
// each says so when the next download resumes the part kept. "" for a saved book.
std::string SaveFailureNotice(const SavedBook& saved);

// The line of a saved book: "已保存到：" and its path, then what its chapters and bytes say:
// "已保存到：… · 共 120 章 · 缺第 57 章 · 重复第 4 章", and the bytes that did not decode.
std::string SavedLine(const FormattedSave& saved);
