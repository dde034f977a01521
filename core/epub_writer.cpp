/*
 * Streams a book's chapters as XHTML into one scratch file through a 1 MiB buffer, recording each
 * section's offset and length. Finish then appends the style sheet, navigation page, NCX and
 * package document to the same file and has libzip pack every piece as a byte range of it.
 * BeginChapter and AddText open and close sections. A section that passes kEpubSectionSplitBytes
 * at a paragraph end is closed, and the next text opens an unlisted continuation under the same
 * heading. Finish must come last: it closes the open section, writes the four parts, flushes, then
 * builds the archive.
 */
#include "core/epub_writer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Body of the mimetype entry, which Finish adds first and stored, with no newline after it.
constexpr std::string_view kMimetype = "application/epub+zip";

// Points readers at OEBPS/content.opf, the name Finish gives the package document.
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

// Written once into the scratch file by Finish; every section page links it as style.css.
constexpr std::string_view kStyle =
    "body { margin: 0 1em; line-height: 1.6; }\n"
    "h1, h2 { text-align: center; margin: 1.5em 0 1em; }\n"
    "p { text-indent: 2em; margin: 0 0 0.5em; }\n";

constexpr std::string_view kUntitled = "Untitled";

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Blanks at the ends of a paragraph: ASCII space and tab, full-width space, no-break space.
std::string_view TrimStart(std::string_view text) {
  // Loops until no blank of any kind leads, so a mixed run such as a tab then a full-width space
  // goes entirely. The multibyte blanks are matched as whole sequences, so no other character is
  // ever cut in half.
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (text.starts_with("\xE3\x80\x80")) {
      text.remove_prefix(3);
    } else if (text.starts_with("\xC2\xA0")) {
      text.remove_prefix(2);
    } else {
      return text;
    }
  }
}

// Mirror of TrimStart. ends_with on the whole sequence means a trailing byte of some other
// character is never taken for a blank.
std::string_view TrimEnd(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (text.ends_with("\xE3\x80\x80")) {
      text.remove_suffix(3);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else {
      return text;
    }
  }
}

// Appends UTF-8 text as XML character data: markup characters escaped, and the characters
// XML 1.0 forbids or an XHTML reader chokes on (C0 controls but tab, C1 controls, U+FFFE,
// U+FFFF) written as U+FFFD.
void AppendXml(std::string& out, std::string_view text) {
  // Start of the bytes not yet copied. Unchanged stretches are appended in one piece, only when a
  // replacement is met and once at the end.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::string_view replacement;
    std::size_t length = 1;
    if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '>') {
      replacement = "&gt;";
    } else if (c < 0x20 && c != '\t') {
      replacement = kReplacement;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      replacement = kReplacement;
      length = 2;
    } else if (c == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      replacement = kReplacement;
      length = 3;
    } else {
      continue;
    }
    // Example: for "a<b", at i=1 the run "a" is copied, then "&lt;", run becomes 2, and the final
    // append copies "b".
    out.append(text.substr(run, i - run));
    out.append(replacement);
    // Skips the rest of a multibyte sequence; the loop's ++i then lands just past it.
    i += length - 1;
    run = i + 1;
  }
  out.append(text.substr(run));
}

std::string Xml(std::string_view text) {
  std::string out;
  AppendXml(out, text);
  return out;
}

// gmtime_r gives UTC to match the Z suffix. The 32-byte buffer holds the format's 20 characters
// with room to spare.
std::string IsoTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Section files are numbered from 1: index 0 is c1.xhtml. The nav page, NCX, manifest, spine and
// entry names all come from here, so they agree.
std::string SectionName(std::size_t index) { return "c" + std::to_string(index + 1); }

// Deleter for the archive handle: an archive that never reached a successful zip_close is
// discarded, and libzip writes nothing for it.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

// The scratch file, written through a buffer; the first failure is kept and later writes are
// dropped.
class EpubWriter::Scratch {
 public:
  // O_EXCL with O_NOFOLLOW refuses any file or link already at the name. The open's errno is then
  // kept, and every later Flush fails with it. Mode 0600 keeps the book's text to this user.
  explicit Scratch(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) errno_ = errno;
    buffer_.reserve(kBufferBytes);
  }
  ~Scratch() {
    if (fd_ >= 0) close(fd_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string& Buffer() { return buffer_; }
  // Bytes written so far, the buffer's included.
  std::uint64_t Offset() const { return flushed_ + buffer_.size(); }
  // The file is written in batches of at least 1 MiB. Callers check after each piece, so the
  // buffer exceeds kBufferBytes by at most one piece.
  void FlushIfFull() {
    if (buffer_.size() >= kBufferBytes) Flush();
  }
  // Repeats until all bytes are out, so partial writes are finished. On an error it keeps the
  // first errno and drops the rest of the buffer. flushed_ advances by the whole buffer even then,
  // so offsets keep counting; Finish reports the kept error before any offset is used.
  bool Flush() {
    std::string_view bytes = buffer_;
    while (errno_ == 0 && !bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        // EINTR just retries. Any other error sets errno_, and the continue then leaves the loop
        // through its condition.
        if (errno != EINTR) errno_ = errno;
        continue;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    flushed_ += buffer_.size();
    buffer_.clear();
    return errno_ == 0;
  }
  int Error() const { return errno_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  // 1 << 20, one MiB.
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  std::filesystem::path path_;
  int fd_ = -1;
  int errno_ = 0;
  std::uint64_t flushed_ = 0;
  std::string buffer_;
};

// Hashes the 16 namespace bytes followed by the address with SHA-1, keeps the first 16 of the
// digest's bytes and stamps version and variant. It prints them as hex in 8-4-4-4-12 groups. If
// the digest fails, it returns one fixed UUID string instead.
std::string BookIdentifier(std::string_view address) {
  // The URL namespace of RFC 4122, then the name.
  std::string input = {'\x6b', '\xa7', '\xb8', '\x11', '\x9d', '\xad', '\x11', '\xd1',
                       '\x80', '\xb4', '\x00', '\xc0', '\x4f', '\xd4', '\x30', '\xc8'};
  input.append(address);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
      length < 16) {
    return "urn:uuid:00000000-0000-5000-8000-000000000000";
  }
  // Byte 6's high nibble becomes 5, the version, and byte 8's top two bits become 10, the variant.
  // For example, 0xA3 at byte 6 becomes 0x53, and 0xF1 at byte 8 becomes 0xB1.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  std::string uuid = "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 4, 2, 2, 2 and 6 bytes.
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
    const unsigned byte = digest[static_cast<std::size_t>(i)];
    uuid += "0123456789abcdef"[byte >> 4];
    uuid += "0123456789abcdef"[byte & 0x0F];
  }
  return uuid;
}

// The scratch file is always named "scratch" in the work folder, so two writers there would
// collide. The title is escaped once and reused by every page that shows it.
EpubWriter::EpubWriter(std::filesystem::path workFolder, EpubMetadata metadata)
    : metadata_(std::move(metadata)),
      scratch_(std::make_unique<Scratch>(std::move(workFolder) / "scratch")) {
  if (metadata_.title.empty()) metadata_.title = kUntitled;
  titleXml_ = Xml(metadata_.title);
}

EpubWriter::~EpubWriter() = default;

// Closes whatever is open, a continuation included. Clearing continuation_ makes the new chapter
// open listed, with its own h2 heading.
void EpubWriter::BeginChapter(std::string_view headingUtf8) {
  CloseSection();
  continuation_ = false;
  OpenSection(Xml(headingUtf8), true, false);
}

// starts and ends say whether this piece begins or ends a line. Only a line's own ends are trimmed
// and given <p> and </p>, so the pieces of one long line join into one paragraph.
void EpubWriter::AddText(std::string_view utf8, bool starts, bool ends) {
  std::string_view text = utf8;
  if (starts) text = TrimStart(text);
  if (ends) text = TrimEnd(text);
  // Only a whole line that is blank after trimming is dropped; an empty piece in the middle of a
  // line is simply appended.
  if (starts && ends && text.empty()) return;
  // Text before any chapter opens a listed section headed by the title as h1. After a split, the
  // continuation reopens under the last heading, unlisted and with no visible heading.
  if (!sectionOpen_) {
    if (continuation_) {
      OpenSection(lastHeading_, false, false);
    } else {
      OpenSection(titleXml_, true, true);
    }
  }
  std::string& out = scratch_->Buffer();
  if (starts) out += "<p>";
  AppendXml(out, text);
  if (ends) {
    out += "</p>\n";
    // Splits only at a paragraph end, so no paragraph straddles two files; the size counts from
    // the section's own header. At 262,144 bytes or more the section closes, and the next AddText
    // opens the following cN under the same title.
    if (scratch_->Offset() - sections_.back().offset >= kEpubSectionSplitBytes) {
      CloseSection();
      continuation_ = true;
    }
  }
  scratch_->FlushIfFull();
}

// Records the start offset before writing the header, so the section's length spans header to
// closing tags. heading must already be XML-escaped. listed decides both the table-of-contents
// entry and a visible heading; first picks h1 over h2.
void EpubWriter::OpenSection(std::string heading, bool listed, bool first) {
  Section section;
  section.offset = scratch_->Offset();
  section.heading = std::move(heading);
  section.listed = listed;
  std::string& out = scratch_->Buffer();
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"";
  out += metadata_.language;
  out += "\" lang=\"";
  out += metadata_.language;
  out += "\">\n<head>\n<title>";
  out += section.heading;
  out +=
      "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n"
      "<body>\n";
  if (listed) {
    out += first ? "<h1>" : "<h2>";
    out += section.heading;
    out += first ? "</h1>\n" : "</h2>\n";
  }
  // Kept so a continuation can reopen under the same heading.
  lastHeading_ = section.heading;
  sections_.push_back(std::move(section));
  sectionOpen_ = true;
}

// Does nothing when no section is open, so BeginChapter and Finish can call it freely. The length
// is taken after the closing tags are buffered, since Offset counts buffered bytes.
void EpubWriter::CloseSection() {
  if (!sectionOpen_) return;
  scratch_->Buffer() += "</body>\n</html>\n";
  sections_.back().length = scratch_->Offset() - sections_.back().offset;
  sectionOpen_ = false;
  scratch_->FlushIfFull();
}

// The four parts are appended behind the sections in the scratch file, each recorded as a Part.
// One final Flush then makes every recorded range readable before libzip opens the file.
bool EpubWriter::Finish(const std::filesystem::path& archive, std::string* failure,
                        int* errnoValue) {
  const auto fail = [&](std::string why, int error) {
    if (failure) *failure = std::move(why);
    if (errnoValue) *errnoValue = error;
    return false;
  };
  CloseSection();
  // A book without a line of text still has one page: its title.
  if (sections_.empty()) {
    OpenSection(titleXml_, true, true);
    CloseSection();
  }
  std::string& out = scratch_->Buffer();
  // Length is measured against Offset, so bytes still in the buffer count.
  const auto part = [this](Part& p, std::uint64_t begin) {
    p.offset = begin;
    p.length = scratch_->Offset() - begin;
  };

  std::uint64_t begin = scratch_->Offset();
  out += kStyle;
  part(css_, begin);

  begin = scratch_->Offset();
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "xml:lang=\"" +
      metadata_.language + "\" lang=\"" + metadata_.language + "\">\n<head>\n<title>" + titleXml_ +
      "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + titleXml_ +
      "</h1>\n<ol>\n";
  // Only listed sections get an entry, so sections listed, unlisted, listed give links to c1 and
  // c3.
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (!sections_[i].listed) continue;
    out += "<li><a href=\"" + SectionName(i) + ".xhtml\">" + sections_[i].heading + "</a></li>\n";
    scratch_->FlushIfFull();
  }
  out += "</ol>\n</nav>\n</body>\n</html>\n";
  part(nav_, begin);

  begin = scratch_->Offset();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" +
      metadata_.language + "\">\n<head>\n<meta name=\"dtb:uid\" content=\"" +
      Xml(metadata_.identifier) +
      "\"/>\n<meta name=\"dtb:depth\" content=\"1\"/>\n"
      "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
      "<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n<docTitle><text>" +
      titleXml_ + "</text></docTitle>\n<navMap>\n";
  // playOrder numbers the listed entries consecutively while the file names keep the section
  // index, so c1 and c3 get playOrder 1 and 2.
  std::size_t order = 0;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (!sections_[i].listed) continue;
    const std::string number = std::to_string(++order);
    out += "<navPoint id=\"p" + number + "\" playOrder=\"" + number + "\"><navLabel><text>" +
           sections_[i].heading + "</text></navLabel><content src=\"" + SectionName(i) +
           ".xhtml\"/></navPoint>\n";
    scratch_->FlushIfFull();
  }
  out += "</navMap>\n</ncx>\n";
  part(ncx_, begin);

  begin = scratch_->Offset();
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"book-id\" xml:lang=\"" +
      metadata_.language +
      "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:identifier id=\"book-id\">" +
      Xml(metadata_.identifier) + "</dc:identifier>\n<dc:title>" + titleXml_ +
      "</dc:title>\n<dc:language>" + metadata_.language + "</dc:language>\n";
  if (!metadata_.creator.empty())
    out += "<dc:creator>" + Xml(metadata_.creator) + "</dc:creator>\n";
  if (!metadata_.description.empty()) {
    out += "<dc:description>" + Xml(metadata_.description) + "</dc:description>\n";
  }
  out += "<meta property=\"dcterms:modified\">" + IsoTime(metadata_.modified) +
         "</meta>\n</metadata>\n<manifest>\n"
         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
         "properties=\"nav\"/>\n"
         "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
         "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
  // The manifest and spine list every section, continuations included, in writing order, so
  // reading order follows the scratch file.
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const std::string name = SectionName(i);
    out += "<item id=\"" + name + "\" href=\"" + name +
           ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    scratch_->FlushIfFull();
  }
  out += "</manifest>\n<spine toc=\"ncx\">\n";
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    out += "<itemref idref=\"" + SectionName(i) + "\"/>\n";
    scratch_->FlushIfFull();
  }
  out += "</spine>\n</package>\n";
  part(opf_, begin);

  // Every range must be on disk before the file sources below read it.
  if (!scratch_->Flush()) return fail("cannot write the book's pages", scratch_->Error());

  int openError = 0;
  // ZIP_CREATE with ZIP_EXCL only makes a new file; an existing archive at the path fails here,
  // reported with errno 0.
  std::unique_ptr<zip_t, ZipDiscard> zip(
      zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &openError));
  if (!zip) return fail("cannot create the EPUB container", 0);
  // Every entry gets the book's modified time rather than the packing time.
  const std::time_t mtime = std::chrono::system_clock::to_time_t(metadata_.modified);
  // A source that zip_file_add refused is still the caller's, so it is freed here; an added one
  // belongs to the archive. store switches the entry to no compression.
  const auto add = [&](const char* name, zip_source_t* source, bool store) {
    if (!source) return false;
    const zip_int64_t index = zip_file_add(zip.get(), name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return false;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    return zip_file_set_mtime(zip.get(), entry, mtime, 0) == 0 &&
           (!store || zip_set_file_compression(zip.get(), entry, ZIP_CM_STORE, 0) == 0);
  };
  const std::string scratchPath = scratch_->Path().string();
  // Each entry is a byte range of the scratch file, read when libzip writes the archive.
  const auto fromScratch = [&](const Part& p) {
    return zip_source_file(zip.get(), scratchPath.c_str(), p.offset,
                           static_cast<zip_int64_t>(p.length));
  };
  // The && chain stops at the first failure. mimetype goes first and stored, the container next,
  // then the package parts.
  bool added =
      add("mimetype", zip_source_buffer(zip.get(), kMimetype.data(), kMimetype.size(), 0), true) &&
      add("META-INF/container.xml",
          zip_source_buffer(zip.get(), kContainer.data(), kContainer.size(), 0), false) &&
      add("OEBPS/content.opf", fromScratch(opf_), false) &&
      add("OEBPS/nav.xhtml", fromScratch(nav_), false) &&
      add("OEBPS/toc.ncx", fromScratch(ncx_), false) &&
      add("OEBPS/style.css", fromScratch(css_), false);
  // Adds c1 to cN in order and stops at the first entry that fails.
  for (std::size_t i = 0; added && i < sections_.size(); ++i) {
    const std::string name = "OEBPS/" + SectionName(i) + ".xhtml";
    added = add(name.c_str(), fromScratch({sections_[i].offset, sections_[i].length}), false);
  }
  if (!added) return fail(std::string("cannot pack the EPUB: ") + zip_strerror(zip.get()), 0);
  // zip_close is where the scratch ranges are read, compressed and written, so disk errors appear
  // here. The errno is passed on only when libzip reports a system error.
  if (zip_close(zip.get()) != 0) {
    const int error = zip_error_code_system(zip_get_error(zip.get()));
    return fail(std::string("cannot write the EPUB: ") + zip_strerror(zip.get()),
                zip_error_system_type(zip_get_error(zip.get())) == ZIP_ET_SYS ? error : 0);
  }
  static_cast<void>(zip.release());  // zip_close freed it
  return true;
}
