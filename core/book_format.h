#pragma once
// The formats a book is saved in, and the one routine behind each: as the site served it,
// UTF-8 text, or an EPUB, with simplified or traditional characters on request, and every
// save counting the chapters. A book of any size goes through in pieces (its file is read
// twice at most), so memory stays small; the file written appears whole or not at all.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/book_text.h"
#include "core/chapters.h"
#include "core/script_conversion.h"
#include "sys/file_failure.h"

enum class BookFormat { kAsServed, kUtf8, kEpub };

// "as-served", "utf8", "epub" and back; nothing for any other name.
std::optional<BookFormat> ParseBookFormat(std::string_view name);
std::string_view BookFormatName(BookFormat format);

// The saved file's extension: ".txt" (as-served, utf8) or ".epub".
std::string_view BookFormatExtension(BookFormat format);

// What is known of the book, as texts (GB18030).
struct BookFacts {
  std::string title;    // the EPUB's title (the file's name without its extension when empty)
  std::string author;   // its creator, left out when empty
  std::string intro;    // its description, left out when empty
  std::string address;  // where it came from: the EPUB's identifier is made from it
};

struct BookFormatOptions {
  BookFormat format = BookFormat::kAsServed;
  BookScript script = BookScript::kKeep;  // for utf8 and epub; as-served keeps the bytes
  BookFacts book;
  // The EPUB's modified date; the system clock when empty.
  std::function<std::chrono::system_clock::time_point()> clock;
};

enum class FormatFailure {
  kNone,
  kRead,      // the book's file could not be read, or is no regular file
  kSameFile,  // the output would replace the input
  kScript,    // OpenCC's tables could not be loaded, or it failed
  kWrite,     // the output could not be written
};

struct FormatResult {
  FormatFailure failure = FormatFailure::kNone;
  FileFailure fileFailure = FileFailure::kNone;  // kRead, kWrite: the file system's reason
  std::string detail;                            // what went wrong, plain English
  std::string path;                              // the file written (a path text), or the one meant
  std::uint64_t bytes = 0;                       // its size
  BookFormat format = BookFormat::kAsServed;
  BookEncoding encoding = BookEncoding::kGb18030;  // how the book's bytes were read
  std::uint64_t undecodableBytes = 0;  // bytes that were no character, each run now U+FFFD
  ChapterReport chapters;
  bool Done() const { return failure == FormatFailure::kNone; }
};

// Writes the book file `inputPath` to `outputPath` in `options.format` (as-served copies the
// bytes) and counts its chapters. Never replaces the input: an output that is the input
// (the same name, or a hard link to it) is refused. The output appears whole or not at all:
// it is made in a private folder beside it, synced, and renamed into place, so a link planted
// at `outputPath` is replaced, never written through; an earlier file there is replaced.
// Paths are texts (GB18030).
FormatResult ConvertBook(std::string_view inputPath, std::string_view outputPath,
                         const BookFormatOptions& options);

// For a finished download: makes `finalPath` from the downloaded `partPath` in
// `options.format` and counts the chapters. as-served renames the part into place unchanged;
// utf8 and epub write `finalPath` as ConvertBook does and then remove the part. On failure
// `finalPath` is as it was and the part is left for the caller. The part is never followed
// when it is a link.
FormatResult FinishBook(const std::string& partPath, const std::string& finalPath,
                        const BookFormatOptions& options);

// Where a conversion goes when no output is named: beside the input, its name without the
// last extension, then ".epub", ".utf8.txt" or (as-served) ".copy.txt".
std::string ConvertedBookPath(std::string_view inputPath, BookFormat format);

// The file's name without its folder and its last extension: a book's default title.
std::string BookTitleFromPath(std::string_view inputPath);
