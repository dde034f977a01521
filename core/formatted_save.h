#pragma once
// A download saved in the reader's format: DownloadAndSaveBook with the format step of
// FinishBook run on the finished part file, before anything replaces the book.

#include <string_view>

#include "core/book_format.h"
#include "core/save_book.h"

struct FormattedSave {
  SavedBook saved;
  // Once the part was complete: the format step's outcome, with the chapters counted.
  FormatResult formatted;
};

// Fetches and saves the book `format.book.title` in `directory` as DownloadAndSaveBook does,
// named with the format's extension and written in `format.format`; the book's address is
// `address`. `options.extension` and `options.finish` are the format's; the rest of `options`
// (progress, cancel) is used as given.
FormattedSave DownloadAndSaveFormatted(std::string_view address, std::string_view directory,
                                       const BookFormatOptions& format, SaveOptions options = {});
