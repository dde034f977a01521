#pragma once
// What the file server says about a book's bytes (a strong ETag and Last-Modified) and how it
// answers a request for part of them (Range, If-Range).

#include <cstdint>
#include <string>
#include <string_view>

#include "demo/demo_catalogue.h"

struct FileValidators {
  std::string etag;          // strong, quoted: "\"0123456789abcdef\""
  std::string lastModified;  // an HTTP date: "Wed, 25 May 2016 08:00:00 GMT"
};

// The validators of the book's bytes: the ETag stays the same for the same bytes, whatever the
// site's options; Last-Modified is the book's date at 08:00 GMT. `replaced` gives another
// ETag and a Last-Modified a day later, as if the file had been replaced since.
FileValidators BookValidators(const DemoBook& book, bool replaced);

// How the file server answers a GET of a file of `size` bytes.
struct RangeAnswer {
  enum Kind {
    kWhole,          // 200, every byte
    kPart,           // 206, bytes [first, last]
    kUnsatisfiable,  // 416: the range starts past the end
  };
  Kind kind = kWhole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

// `range` and `ifRange` are the header values ("" when absent). One range is served:
// "bytes=N-", "bytes=N-M" (M past the end counts as the end) or "bytes=-K" (the last K bytes).
// A Range that is not one such range is ignored, and so is any Range when an If-Range is given
// that does not match: an entity tag matches only the ETag exactly (a weak one never), a date
// only Last-Modified exactly.
RangeAnswer AnswerRange(std::string_view range, std::string_view ifRange,
                        const FileValidators& validators, std::uint64_t size);
