#pragma once
// Reading a small file that may be anything someone put at its name: the read never blocks,
// takes only a regular file, and never more than a limit.

#include <cstddef>
#include <filesystem>
#include <string>

struct BoundedReadRules {
  size_t limit = 0;           // most bytes read; a larger file is refused
  bool followLinks = true;    // false: a link at the name itself is refused (O_NOFOLLOW)
  bool ownFilesOnly = false;  // true: a file another user owns is refused
};

struct BoundedRead {
  enum class Outcome { kRead, kMissing, kRefused };
  Outcome outcome = Outcome::kMissing;
  std::string bytes;   // the file's bytes, when read
  std::string reason;  // why it was refused, in plain English ("it is a folder"), when refused
};

// Reads the file at `path` under `rules`. A name that does not exist (or whose folder does
// not) is kMissing. A folder, named pipe, device, socket, a file over the limit, and under the
// rules a link or another user's file, are kRefused, without a byte read from them; so is a
// file that cannot be opened or read. Opens with O_NONBLOCK and checks the open descriptor,
// so nothing swapped in at the name between the checks can make the read hang.
BoundedRead ReadBoundedFile(const std::filesystem::path& path, const BoundedReadRules& rules);
