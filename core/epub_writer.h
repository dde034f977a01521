#pragma once
// EPUB 3 books, with an EPUB 2 NCX for older readers, written chapter by chapter: each
// chapter's XHTML goes to a scratch file as it comes, so memory stays small whatever the
// book's size, and Finish packs the container with libzip (the mimetype first, stored).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The book's facts, UTF-8.
struct EpubMetadata {
  std::string title;        // dc:title ("Untitled" when empty)
  std::string creator;      // dc:creator, left out when empty
  std::string description;  // dc:description, left out when empty
  std::string identifier;   // dc:identifier, e.g. BookIdentifier(address)
  std::string language = "zh";
  std::chrono::system_clock::time_point modified;  // dcterms:modified and the entries' times
};

// "urn:uuid:" and the name-based UUID (version 5, SHA-1) of `address` in the URL namespace:
// the same address always gives the same identifier.
std::string BookIdentifier(std::string_view address);

// A chapter too long for a reader to open quickly goes on in a file of its own, between two
// lines, once its file holds this many bytes; only its first file is in the table of contents.
inline constexpr std::size_t kEpubSectionSplitBytes = 256 * 1024;

class EpubWriter {
 public:
  // The scratch file goes into `workFolder`, an existing folder only this writer uses.
  EpubWriter(std::filesystem::path workFolder, EpubMetadata metadata);
  ~EpubWriter();
  EpubWriter(const EpubWriter&) = delete;
  EpubWriter& operator=(const EpubWriter&) = delete;

  // Starts a chapter headed by `headingUtf8`, listed in the table of contents.
  void BeginChapter(std::string_view headingUtf8);

  // Adds a line, or a piece of a long one, to the current chapter, as LineSink hands them
  // on. Text before the first chapter goes into a first section headed by the title; blank
  // lines are left out.
  void AddText(std::string_view utf8, bool starts, bool ends);

  // Packs the book into `archive`, a new file in the work folder. False when a file could not
  // be written: `failure` (plain English) says why and `errnoValue` gets the system's reason
  // (0 when there is none).
  bool Finish(const std::filesystem::path& archive, std::string* failure, int* errnoValue);

 private:
  struct Section {
    std::uint64_t offset = 0;  // in the scratch file
    std::uint64_t length = 0;
    std::string heading;  // UTF-8, XML-escaped
    bool listed = true;   // in the table of contents
  };
  class Scratch;

  void OpenSection(std::string heading, bool listed, bool first);
  void CloseSection();

  EpubMetadata metadata_;
  std::string titleXml_;
  std::unique_ptr<Scratch> scratch_;
  std::vector<Section> sections_;
  bool sectionOpen_ = false;
  bool continuation_ = false;  // the open chapter's file is full: the next text opens another
  std::string lastHeading_;

  // The table of contents, the NCX, the package document and the style sheet, in the
  // scratch file after the chapters.
  struct Part {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  Part nav_, ncx_, opf_, css_;
};
