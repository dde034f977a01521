/*
 * Runs DownloadAndSaveBook with the format's extension and a finish hook that runs FinishBook on
 * the completed part file. The hook keeps FinishBook's outcome in FormattedSave.formatted and
 * translates it into the FinishResult the save expects. The hook writes into result, so it is
 * filled once the save returns.
 */
#include "core/formatted_save.h"

#include <string>

#include "sys/paths.h"

FormattedSave DownloadAndSaveFormatted(std::string_view address, std::string_view directory,
                                       const BookFormatOptions& book, SaveOptions options) {
  // The EPUB's identifier is made from where the book came from, whichever front saves it.
  BookFormatOptions format = book;
  format.book.address = std::string(address);
  FormattedSave result;
  options.extension = std::string(BookFormatExtension(format.format));
  options.finish = [&](const std::filesystem::path& part, const std::filesystem::path& book) {
    result.formatted = FinishBook(PathText(part), PathText(book), format);
    FinishResult finished;
    finished.done = result.formatted.Done();
    finished.file = result.formatted.fileFailure;
    finished.detail = result.formatted.detail;
    return finished;
  };
  result.saved = DownloadAndSaveBook(address, directory, format.book.title, options);
  return result;
}
