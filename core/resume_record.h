#pragma once
// What a later download needs to continue a part file: the address the bytes came from and
// the validator the server gave for them (an ETag or a Last-Modified date). It lives in a
// small file beside the part, in the user's save folder, so it is read as anything anyone
// may have put there: a regular file of this user, not a link, a few KiB at most.

#include <optional>
#include <string>
#include <string_view>

struct ResumeRecord {
  std::string address;    // as fetched, with its scheme
  std::string validator;  // as the server sent it
};

// Whether `record` can be kept: both fields present, neither with a control byte (the file
// is one field a line, and the validator goes back onto the wire), neither overlong.
bool CanKeep(const ResumeRecord& record);

// The record in the file at `pathText` (code page 936); nothing when there is none or it is
// not one this program wrote.
std::optional<ResumeRecord> ReadResumeRecord(std::string_view pathText);

// Writes `record` (CanKeep) to the file at `pathText`, replacing any file or link there in
// one rename; 0 or the errno value why not.
int WriteResumeRecord(std::string_view pathText, const ResumeRecord& record);
