#pragma once
// Reading response heads line by line as libcurl hands them over, to know what the body that
// follows will be before any of it arrives. Internal to web/. Header bytes come from the
// network and may hold anything; nothing here fails but the size cap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> contentLength;  // none when absent, unreadable or chunked
  std::optional<std::uint64_t> rangeStart;     // first byte of a "Content-Range: bytes a-b/c"
  std::string etag;                            // values trimmed, as sent
  std::string lastModified;
  bool hasLocation = false;  // a non-empty Location line
  bool chunked = false;
};

class ResponseHeadReader {
 public:
  // With `followRedirects`, a 3xx head with a Location is a hop libcurl follows, not the
  // answer.
  explicit ResponseHeadReader(bool followRedirects) : followRedirects_(followRedirects) {}

  enum class Step {
    kMore,       // keep going
    kFinalHead,  // this line completed the head of the answer whose body the caller gets
    kTooLarge,   // the head grew past kMaxHeaderBlockBytes
  };

  // One line as received, with or without its line end. Once the answer's head is complete,
  // further lines (trailers) are ignored.
  Step AddLine(std::string_view line);

  // The head being read, or the answer's once FinalSeen().
  const ResponseHead& Head() const { return head_; }
  bool FinalSeen() const { return final_; }
  // True while a head has begun and not yet ended.
  bool InHead() const { return inHead_; }

 private:
  void ReadField(std::string_view name, std::string_view value);

  bool followRedirects_;
  ResponseHead head_;
  std::uint64_t headBytes_ = 0;
  bool inHead_ = false;
  bool final_ = false;
};

// The first byte position of a Content-Range value "bytes a-b/c" (also "bytes a-b/*"); none
// when it does not read that way.
std::optional<std::uint64_t> RangeStartOf(std::string_view contentRange);
