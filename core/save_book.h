#pragma once
// Downloading a book's file and saving it into the save directory: the one routine behind
// "下载" on the download panel, in the new-download dialog and on the command line. It runs
// on the calling thread and blocks it for the whole download. Texts are the project's narrow
// texts; the fronts word the outcome in their own language.
//
// The body streams into "<book>.txt.part" beside the book, so memory stays flat whatever the
// book's size. Its first bytes are checked as they arrive (a web page is refused at once); a
// body that ends complete is synced and then becomes the book's file in one rename, so an
// earlier copy of the book is replaced only by a whole new one and never touched otherwise.
// When the server gave a validator (ETag, Last-Modified), a broken or cancelled transfer keeps
// its part file and, in "<book>.txt.resume", the address and the validator; the next download
// of the same address asks for the rest only (Range, If-Range): a 206 is added to the part,
// a 200 starts it again.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/web_page_check.h"
#include "sys/file_failure.h"
#include "web/download_whole.h"

enum class SaveFailure {
  kNone,
  kUnusableName,  // nothing usable is left of the book's name as a file name
  kDownload,      // the transfer failed, the status was not 2xx, or no byte arrived
  kWebPage,       // the server sent a web page, not the book's text
  kWrite,         // the part file or the book's file could not be written
  kFinish,        // the finishing step (SaveOptions::finish) failed for another reason
  kCancelled,     // SaveOptions::cancel was set, or the progress callback said stop
};

struct SavedBook {
  SaveFailure failure = SaveFailure::kNone;
  std::string address;  // the address as fetched ("http://" put in front when it had no scheme)
  std::string path;     // the book's file, written or meant
  // kDownload: the final status (0 when no response came; 2xx with an empty body means
  // nothing was received). Any failure: what went wrong, in plain English.
  long httpStatus = 0;
  std::string detail;
  TransferFailure transfer = TransferFailure::kNone;  // kDownload: the transfer's failure
  FileFailure file = FileFailure::kNone;              // kWrite, kFinish: the file's failure
  std::uint64_t resumedFrom = 0;   // above 0: the bytes a kept part file held and kept
  std::uint64_t fetchedBytes = 0;  // body bytes this download received
  std::uint64_t bookBytes = 0;     // the book's size when saved
  bool partKept = false;  // the part file stays, for the next download of the address to resume
  bool Saved() const { return failure == SaveFailure::kNone; }
};

// A running download as the fronts show it.
struct BookProgress {
  std::uint64_t received = 0;     // bytes of the book so far, a resumed part's included
  std::uint64_t total = 0;        // the book's size when the server said it, else 0
  std::uint64_t resumedFrom = 0;  // above 0: continuing a part file that held this many bytes
};

// The outcome of a finishing step: done, or why not (the kind when it is a file's failure,
// and plain English).
struct FinishResult {
  bool done = true;
  FileFailure file = FileFailure::kNone;
  std::string detail;
};

// Turns the finished part file (every byte served, checked and synced) into the book's file.
// It must leave an existing book untouched unless it succeeds, replacing the book only with
// a whole new file (a temporary file beside it, then one rename), and may leave the part
// where it is. The default renames the part onto the book.
using FinishStep = std::function<FinishResult(const std::filesystem::path& part,
                                              const std::filesystem::path& book)>;

struct SaveOptions {
  // The book file's ending: ".txt" unless a finishing step makes another format. The part
  // and the resume record are always named after "<name>.txt".
  std::string extension = ".txt";
  FinishStep finish;
  // On the downloading thread after each chunk; false stops the download as a cancel.
  std::function<bool(const BookProgress&)> progress;
  // Set from any thread: the download stops as cancelled, keeping what it can resume.
  const std::atomic<bool>* cancel = nullptr;
};

// The file of `bookName` in `directory`: the directory text, a separator unless it is empty or
// already ends with "/" or "\", the name made safe as a file name (SafeFileName) and
// `extension`. An empty directory leaves the file in the working directory. "" when the name
// leaves nothing usable.
std::string BookFilePath(std::string_view directory, std::string_view bookName,
                         std::string_view extension = ".txt");

// Fetches `address` and saves exactly the bytes served as the book `bookName` in `directory`
// (BookFilePath with options.extension), streamed through the part file as above. A refused
// name fetches nothing. A failure of any kind leaves an earlier book as it was; the part file
// stays only when the failure can be resumed (partKept), never after a web page, a body over
// the size limit or a failed write. Limits (size, stall) are the web settings'.
SavedBook DownloadAndSaveBook(std::string_view address, std::string_view directory,
                              std::string_view bookName, const SaveOptions& options = {});

// The part file and the resume record of the book file at `bookTxtPath` (BookFilePath with
// ".txt"): the same path with ".part" and with ".resume" added.
std::string PartFilePath(std::string_view bookTxtPath);
std::string ResumeRecordPath(std::string_view bookTxtPath);
