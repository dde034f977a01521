/*
 * Saves a book in the chosen format by streaming its file in two passes. The first pass feeds
 * BookEncodingDetector until it decides. The second decodes each piece with BookDecoder, converts
 * the script if asked, writes text or EPUB output, and hands the text to a LineSplitter whose sink
 * counts chapter headings. Output is built in a WorkFolder beside the target, synced, and only
 * then renamed into place; the folder is removed with anything left in it. Every failure becomes a
 * FormatResult through Failed or SystemFailed, which append the file system's reason.
 */
#include "core/book_format.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/epub_writer.h"
#include "core/text_lines.h"
#include "sys/paths.h"
#include "text/code_page.h"

namespace {

// The piece of the book read at a time.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Owns one descriptor and closes it when destroyed; -1 means none is held. Copying is deleted so
// the descriptor is closed only once.
struct Descriptor {
  explicit Descriptor(int opened = -1) : fd(opened) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Reads the whole file from its start, piece by piece; false with errno on a failed read.
template <typename Use>
bool ReadPieces(int fd, std::string& buffer, Use&& use) {
  // The second pass must start again at byte 0 after the detection pass stopped partway through
  // the file.
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  buffer.resize(kPieceBytes);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    // When `use` returns false, reading stops but still returns true; the caller keeps its own
    // reason for stopping.
    if (!use(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return true;
  }
}

// A folder only this save uses, beside the file it makes; removed with what it holds.
class WorkFolder {
 public:
  bool Create(const std::filesystem::path& target) {
    std::filesystem::path parent = target.parent_path();
    if (parent.empty()) parent = ".";
    // The folder sits in the output's own folder, so the later rename stays on one file system.
    // mkdtemp replaces the X's and creates the folder private to its owner.
    std::string pattern = (parent / ".novelfetch-XXXXXX").native();
    if (!mkdtemp(pattern.data())) return false;
    path_ = pattern;
    return true;
  }
  ~WorkFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing. After a successful rename, the
    // book is no longer in the folder.
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The output of utf8 and of a copy, written through a buffer; the first failure is kept.
class OutputFile {
 public:
  bool Create(const std::filesystem::path& path) {
    // O_EXCL with O_NOFOLLOW makes the open fail if anything exists at the name, a link included,
    // so nothing is written through.
    file_.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file_.fd < 0) error_ = errno;
    buffer_.reserve(kPieceBytes);
    return file_.fd >= 0;
  }
  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    // Writes reach the file in chunks of at least kPieceBytes, except the last one from Close.
    if (buffer_.size() >= kPieceBytes) Flush();
  }
  // Flushes, syncs and closes; false with Error() on failure.
  bool Close() {
    Flush();
    // Only the first error is kept: the sync is skipped once writing has failed.
    if (error_ == 0 && fdatasync(file_.fd) != 0) error_ = errno;
    const int fd = file_.fd;
    file_.fd = -1;
    if (close(fd) != 0 && error_ == 0) error_ = errno;  // a quota may only show here
    return error_ == 0;
  }
  std::uint64_t Bytes() const { return written_; }
  int Error() const { return error_; }

 private:
  void Flush() {
    std::string_view bytes = buffer_;
    // Once error_ is set, the loop stops and later flushes drop their bytes; Close then reports
    // the kept error.
    while (error_ == 0 && !bytes.empty()) {
      const ssize_t written = write(file_.fd, bytes.data(), bytes.size());
      if (written < 0) {
        // EINTR leaves error_ at zero, so the same bytes are written again; any other error ends
        // the loop.
        if (errno != EINTR) error_ = errno;
        continue;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
      // Counts only the bytes the system accepted, which is what Bytes() reports as the file's
      // size.
      written_ += static_cast<std::uint64_t>(written);
    }
    buffer_.clear();
  }

  Descriptor file_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  int error_ = 0;
};

// Counts the headings of the lines it is handed.
class ChapterSink : public LineSink {
 public:
  explicit ChapterSink(ChapterCounter& counter) : counter_(counter) {}
  void Line(std::string_view text, bool starts, bool ends) override {
    // Only a line that both starts and ends in this call is checked for a heading. A line split
    // across calls is never taken for one.
    if (!starts || !ends) return;
    if (const std::optional<ChapterHeading> heading = FindChapterHeading(text)) {
      counter_.Add(*heading);
    }
  }

 private:
  ChapterCounter& counter_;
};

// Counts the headings and cuts the book into the EPUB's chapters at them.
class EpubSink : public LineSink {
 public:
  EpubSink(EpubWriter& writer, ChapterCounter& counter) : writer_(writer), counter_(counter) {}
  void Line(std::string_view text, bool starts, bool ends) override {
    if (starts && ends) {
      if (const std::optional<ChapterHeading> heading = FindChapterHeading(text)) {
        counter_.Add(*heading);
        // A heading line opens a new chapter with its text as the title and is not added again as
        // body text.
        writer_.BeginChapter(heading->text);
        return;
      }
    }
    // Body text and partial lines go to the current chapter, with their start and end flags passed
    // on.
    writer_.AddText(text, starts, ends);
  }

 private:
  EpubWriter& writer_;
  ChapterCounter& counter_;
};

// Works on a copy of the result. A zero errno adds no file-system reason; otherwise the detail
// ends in the reason in parentheses, e.g. "cannot write x (reason)".
FormatResult Failed(FormatResult result, FormatFailure failure, std::string detail,
                    int errnoValue = 0) {
  result.failure = failure;
  result.detail = std::move(detail);
  if (errnoValue != 0) {
    result.fileFailure = FileFailureOf(errnoValue);
    result.detail += " (" + std::string(FileFailureWords(result.fileFailure)) + ")";
  }
  return result;
}

// A failure the system reported in errno: `what` and the path, with its reason.
FormatResult SystemFailed(const FormatResult& result, FormatFailure failure, const char* what,
                          std::string_view path) {
  const int error = errno;  // before anything else can change it
  return Failed(result, failure, what + GbkToUtf8(path), error);
}

// The mode a new file gets here (0666 less the umask), read off a file made for the purpose:
// umask() itself would change the process's mask for a moment.
mode_t NewFileMode(const std::filesystem::path& folder) {
  // The probe file is created inside the work folder, so it cannot clash with the output. It is
  // removed once its mode has been read.
  const std::filesystem::path probe = folder / "mode";
  Descriptor file(open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  struct stat status {};
  const bool known = file.fd >= 0 && fstat(file.fd, &status) == 0;
  if (file.fd >= 0) unlink(probe.c_str());
  // Falls back to 0644 when the probe cannot be made or read.
  return known ? (status.st_mode & 0777) : 0644;
}

// Syncs the finished EPUB and gives it a new file's mode (libzip makes it private).
int SettleArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                  std::uint64_t& bytes) {
  // Returns 0 or the errno of the first failing step. The size is taken from the same fstat and
  // stored only when every step succeeds.
  Descriptor file(open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (file.fd < 0 || fstat(file.fd, &status) != 0) return errno;
  if (fchmod(file.fd, NewFileMode(folder)) != 0 || fdatasync(file.fd) != 0) return errno;
  bytes = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

EpubMetadata MetadataFor(const BookFormatOptions& options, std::string_view outputPath) {
  const BookFacts& book = options.book;
  EpubMetadata metadata;
  // With no title given, the output file's name without its extension becomes the title.
  metadata.title = GbkToUtf8(book.title.empty() ? BookTitleFromPath(outputPath) : book.title);
  metadata.creator = GbkToUtf8(book.author);
  metadata.description = GbkToUtf8(book.intro);
  metadata.identifier = BookIdentifier(
      GbkToUtf8(book.address.empty() ? book.title + "\n" + book.author : book.address));
  // An injected clock lets the modified date be fixed instead of read from the system.
  metadata.modified = options.clock ? options.clock() : std::chrono::system_clock::now();
  return metadata;
}

enum class Source { kUserFile, kDownloadPart };

// The whole job: read `inputPath` twice (its encoding, then the text), write the output into
// a work folder, and rename it to `outputPath` (unless `writeOutput` is false: then only the
// chapters are counted).
FormatResult Run(std::string_view inputPath, std::string_view outputPath, Source source,
                 bool writeOutput, const BookFormatOptions& options) {
  FormatResult result;
  result.path = std::string(outputPath);
  result.format = options.format;
  const std::filesystem::path input = NativePath(inputPath);
  const std::filesystem::path output = NativePath(outputPath);

  // Non-blocking: a named pipe at the name must not hang the open.
  Descriptor book(open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                                          (source == Source::kDownloadPart ? O_NOFOLLOW : 0)));
  struct stat bookStatus {};
  if (book.fd < 0 || fstat(book.fd, &bookStatus) != 0) {
    return SystemFailed(result, FormatFailure::kRead, "cannot read ", inputPath);
  }
  // Pipes, devices and folders are refused, since the file must be read twice from its start.
  if (!S_ISREG(bookStatus.st_mode)) {
    return Failed(result, FormatFailure::kRead, GbkToUtf8(inputPath) + " is no regular file");
  }
  if (source == Source::kUserFile) {
    struct stat outputStatus {};
    // lstat does not follow a link at the output, so only the same device and inode (the input
    // itself or a hard link to it) is refused. A symbolic link there is simply replaced by the
    // rename.
    if (lstat(output.c_str(), &outputStatus) == 0 && outputStatus.st_dev == bookStatus.st_dev &&
        outputStatus.st_ino == bookStatus.st_ino) {
      return Failed(result, FormatFailure::kSameFile,
                    "the output " + GbkToUtf8(outputPath) + " would replace the book itself");
    }
  }

  std::string buffer;
  BookEncodingDetector detector;
  // Detection stops reading as soon as the detector decides. If the file ends first, Result()
  // decides from what it has seen.
  if (!ReadPieces(book.fd, buffer, [&](std::string_view piece) {
        detector.Add(piece);
        return !detector.Decided();
      })) {
    return SystemFailed(result, FormatFailure::kRead, "cannot read ", inputPath);
  }
  result.encoding = detector.Result();

  // As-served output keeps the raw bytes, so no script conversion is set up for it.
  const bool converts = options.format != BookFormat::kAsServed;
  ScriptConverter script(converts ? options.script : BookScript::kKeep);
  if (!script.Ready()) return Failed(result, FormatFailure::kScript, script.Failure());

  WorkFolder work;
  OutputFile text;
  std::unique_ptr<EpubWriter> epub;
  std::filesystem::path made;
  if (writeOutput) {
    // The work folder is made only when output is written; counting alone touches no folder.
    if (!work.Create(output)) {
      return SystemFailed(result, FormatFailure::kWrite, "cannot write into the folder of ",
                          outputPath);
    }
    made = work.Path() / "book";
    if (options.format == BookFormat::kEpub) {
      // The EPUB writer builds its archive inside the work folder and writes it to `made` when
      // finished.
      epub = std::make_unique<EpubWriter>(work.Path(), MetadataFor(options, outputPath));
    } else if (!text.Create(made)) {
      return Failed(result, FormatFailure::kWrite, "cannot write " + GbkToUtf8(outputPath),
                    text.Error());
    }
  }

  ChapterCounter counter;
  ChapterSink counting(counter);
  std::unique_ptr<EpubSink> epubLines;
  if (epub) epubLines = std::make_unique<EpubSink>(*epub, counter);
  // Exactly one sink is used: EpubSink both counts and cuts chapters, while ChapterSink only
  // counts.
  LineSplitter lines(epubLines ? static_cast<LineSink&>(*epubLines) : counting);
  BookDecoder decoder(result.encoding);
  std::string decoded;
  std::string converted;
  std::optional<FormatResult> failed;
  // Decoded text on to the chapters and the output.
  const auto pass = [&](std::string_view raw, bool last) {
    decoded.clear();
    // The last call passes no bytes and flushes what the decoder still holds.
    if (!(last ? decoder.Finish(decoded) : decoder.Add(raw, decoded))) {
      failed = Failed(result, FormatFailure::kRead,
                      "no converter for " + std::string(BookEncodingName(result.encoding)));
      return false;
    }
    std::string_view out = decoded;
    if (converts && options.script != BookScript::kKeep) {
      converted.clear();
      if (!script.Convert(decoded, converted)) {
        failed = Failed(result, FormatFailure::kScript, script.Failure());
        return false;
      }
      out = converted;
    }
    // As-served text output copies the raw piece; on the last call `raw` is empty, so nothing
    // extra is written.
    if (writeOutput && !epub) text.Write(converts ? out : raw);
    lines.Add(out);
    // Without text output, Error() stays zero, so this check never stops the reading.
    return text.Error() == 0;  // a full disk stops the reading; Close says why
  };
  if (!ReadPieces(book.fd, buffer, [&](std::string_view piece) { return pass(piece, false); })) {
    return SystemFailed(result, FormatFailure::kRead, "cannot read ", inputPath);
  }
  // The final flush runs only if no earlier piece failed.
  if (!failed) pass({}, true);
  if (failed) return *failed;
  lines.Finish();
  result.undecodableBytes = decoder.UndecodableBytes();
  result.chapters = counter.Report();
  // In counting-only runs the result carries the encoding, undecodable bytes and chapters, but no
  // size.
  if (!writeOutput) return result;

  if (epub) {
    std::string why;
    int error = 0;
    if (!epub->Finish(made, &why, &error)) {
      return Failed(result, FormatFailure::kWrite, why + " for " + GbkToUtf8(outputPath), error);
    }
    if (const int settled = SettleArchive(made, work.Path(), result.bytes); settled != 0) {
      return Failed(result, FormatFailure::kWrite, "cannot write " + GbkToUtf8(outputPath),
                    settled);
    }
  } else {
    if (!text.Close()) {
      return Failed(result, FormatFailure::kWrite, "cannot write " + GbkToUtf8(outputPath),
                    text.Error());
    }
    result.bytes = text.Bytes();
  }
  // rename replaces any file already at the output. A failure leaves the finished book in the work
  // folder, which is then removed.
  if (rename(made.c_str(), output.c_str()) != 0) {
    return SystemFailed(result, FormatFailure::kWrite, "cannot write ", outputPath);
  }
  return result;
}

// The position after the last folder separator of a path text.
std::size_t NameStart(std::string_view path) {
  // Only '/' counts as a separator.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The path without the name's last extension (a leading dot is no extension).
std::string_view WithoutExtension(std::string_view path) {
  const std::size_t name = NameStart(path);
  const std::size_t dot = path.find_last_of('.');
  // For "dir/.profile" the dot is at the name's start, so the path is kept. For "a.b/c" the dot
  // lies in the folder part, so the path is kept too. "book.txt" becomes "book".
  if (dot == std::string_view::npos || dot <= name) return path;
  return path.substr(0, dot);
}

}  // namespace

// Names must match exactly, in lower case.
std::optional<BookFormat> ParseBookFormat(std::string_view name) {
  if (name == "as-served") return BookFormat::kAsServed;
  if (name == "utf8") return BookFormat::kUtf8;
  if (name == "epub") return BookFormat::kEpub;
  return std::nullopt;
}

std::string_view BookFormatName(BookFormat format) {
  switch (format) {
    case BookFormat::kUtf8:
      return "utf8";
    case BookFormat::kEpub:
      return "epub";
    // as-served leaves the switch, so a return follows it for every value.
    case BookFormat::kAsServed:
      break;
  }
  return "as-served";
}

std::string_view BookFormatExtension(BookFormat format) {
  return format == BookFormat::kEpub ? ".epub" : ".txt";
}

FormatResult ConvertBook(std::string_view inputPath, std::string_view outputPath,
                         const BookFormatOptions& options) {
  return Run(inputPath, outputPath, Source::kUserFile, true, options);
}

FormatResult FinishBook(const std::string& partPath, const std::string& finalPath,
                        const BookFormatOptions& options) {
  // as-served only counts chapters (writeOutput false); the part itself then becomes the final
  // file.
  const bool asServed = options.format == BookFormat::kAsServed;
  FormatResult result = Run(partPath, finalPath, Source::kDownloadPart, !asServed, options);
  if (!result.Done()) return result;
  if (asServed) {
    struct stat status {};
    // The part's size is read before the rename; a failure of either call leaves `finalPath`
    // untouched.
    if (lstat(NativePath(partPath).c_str(), &status) != 0 ||
        rename(NativePath(partPath).c_str(), NativePath(finalPath).c_str()) != 0) {
      return SystemFailed(result, FormatFailure::kWrite, "cannot write ", finalPath);
    }
    result.bytes = static_cast<std::uint64_t>(status.st_size);
    return result;
  }
  // The part is removed only after the final file is in place; a failed removal is not reported.
  unlink(NativePath(partPath).c_str());
  return result;
}

// "dir/book.txt" with kUtf8 gives "dir/book.utf8.txt".
std::string ConvertedBookPath(std::string_view inputPath, BookFormat format) {
  const std::string stem(WithoutExtension(inputPath));
  switch (format) {
    case BookFormat::kEpub:
      return stem + ".epub";
    case BookFormat::kUtf8:
      return stem + ".utf8.txt";
    case BookFormat::kAsServed:
      break;
  }
  return stem + ".copy.txt";
}

std::string BookTitleFromPath(std::string_view inputPath) {
  const std::string_view stem = WithoutExtension(inputPath);
  // "dir/book.txt" gives "book".
  return std::string(stem.substr(NameStart(stem)));
}
