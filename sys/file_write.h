#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a new temporary file
// in the target's folder, which then replaces the target in one rename.

#include <string>
#include <string_view>

#include "sys/file_failure.h"
#include "text/bytes.h"

// What went wrong in a failed write: the kind, for the fronts to word, and the errno behind it.
struct FileWriteError {
  FileFailure kind = FileFailure::kNone;
  int errnoValue = 0;
};

// Creates or replaces the file at `pathText` (code page 936) with exactly `bytes`, synced to
// the disk. The new file gets the mode any new file gets (0666 less the umask). A link at the
// target is replaced by the file, never written through. On failure returns false, leaves any
// earlier file as it was and no temporary file behind, and fills `error`; on success `error`
// is cleared.
bool WriteWholeFile(std::string_view pathText, std::string_view bytes, FileWriteError& error);

// The same; `failure`, when given, gets the plain English words of the failure's kind
// (FileFailureWords), or "" on success.
bool WriteWholeFile(std::string_view pathText, std::string_view bytes,
                    std::string* failure = nullptr);

inline bool WriteWholeFile(std::string_view pathText, const Bytes& bytes,
                           std::string* failure = nullptr) {
  return WriteWholeFile(pathText, BytesView(bytes), failure);
}
