/*
 * Reads a file only after checking it twice, by name and then by the opened descriptor. It must be
 * a regular file, within the size limit and, when asked, owned by the caller. ReadBoundedFile
 * stats or lstats the name, opens it non-blocking, fstats the descriptor, and ReadOpened reads in
 * chunks until end of file or one byte past the limit. Errors become a missing or refused
 * BoundedRead with an English reason through FromErrno, Objection and TooLarge. UniqueFd closes
 * the descriptor on each return after a successful open.
 */
#include "sys/bounded_read.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it when it leaves scope; a negative one (a failed open) is left
// alone. Copying is deleted so it is closed once.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

BoundedRead Refused(std::string reason) {
  return {BoundedRead::Outcome::kRefused, {}, std::move(reason)};
}

BoundedRead FromErrno(int errnoValue, const BoundedReadRules& rules) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
      // A default BoundedRead, whose outcome is kMissing.
      return {};
    case ELOOP:
      // Without followLinks the name was checked with lstat and opened with O_NOFOLLOW, so ELOOP
      // here means the name itself is a link.
      return Refused(rules.followLinks ? "a link in its path loops" : "it is a link");
    case EACCES:
    case EPERM:
      return Refused("no permission to read it");
    case ENXIO:
      return Refused("it is a socket or a device");
    default:
      return Refused("it could not be read");
  }
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  if (S_ISLNK(mode)) return "it is a link";
  return "it is not a regular file";
}

std::string TooLarge(size_t limit) {
  constexpr size_t kMiB = size_t{1} << 20;
  // A limit of 2097152 reads "2 MiB"; 1500000 is not a whole number of MiB and reads "1500000
  // bytes".
  if (limit >= kMiB && limit % kMiB == 0) {
    return "it is larger than " + std::to_string(limit / kMiB) + " MiB";
  }
  return "it is larger than " + std::to_string(limit) + " bytes";
}

// Nothing known about the file is wrong under the rules: "" or the reason it is refused.
std::string Objection(const struct stat& status, const BoundedReadRules& rules) {
  if (!S_ISREG(status.st_mode)) return KindOf(status.st_mode);
  if (rules.ownFilesOnly && status.st_uid != geteuid()) return "it belongs to another user";
  // A negative size is refused too, so the cast to unsigned never turns it into a huge or small
  // count.
  if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > rules.limit) {
    return TooLarge(rules.limit);
  }
  return "";
}

BoundedRead ReadOpened(int fd, const BoundedReadRules& rules) {
  BoundedRead result{BoundedRead::Outcome::kRead, {}, {}};
  // The size can change after fstat, and some files (under /proc) report none: read until the
  // end, one byte past the limit at most.
  constexpr size_t kChunk = 64 * 1024;
  for (;;) {
    const size_t have = result.bytes.size();
    // Never asks past limit + 1. With a limit of 100 and nothing read yet it asks min(65536, 101)
    // = 101, and getting 101 bytes proves the file too large.
    const size_t want = std::min(kChunk, rules.limit + 1 - have);
    result.bytes.resize(have + want);
    const ssize_t got = read(fd, result.bytes.data() + have, want);
    // Interrupted before reading: the buffer is cut back to what was read and the read is tried
    // again.
    if (got < 0 && errno == EINTR) {
      result.bytes.resize(have);
      continue;
    }
    if (got < 0) return Refused("it could not be read");
    result.bytes.resize(have + static_cast<size_t>(got));
    if (got == 0) return result;
    if (result.bytes.size() > rules.limit) return Refused(TooLarge(rules.limit));
  }
}

}  // namespace

BoundedRead ReadBoundedFile(const std::filesystem::path& path, const BoundedReadRules& rules) {
  // Looked at before opening, so a device is never opened (opening some has effects); the
  // open descriptor is looked at again, since the name can change in between.
  struct stat status {};
  if ((rules.followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0) {
    return FromErrno(errno, rules);
  }
  if (std::string objection = Objection(status, rules); !objection.empty()) {
    return Refused(std::move(objection));
  }
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (rules.followLinks ? 0 : O_NOFOLLOW);
  const UniqueFd fd(open(path.c_str(), flags));
  if (fd.get() < 0) return FromErrno(errno, rules);
  if (fstat(fd.get(), &status) != 0) return Refused("it could not be read");
  if (std::string objection = Objection(status, rules); !objection.empty()) {
    return Refused(std::move(objection));
  }
  try {
    return ReadOpened(fd.get(), rules);
  } catch (const std::bad_alloc&) {
    return Refused("there is not enough memory to read it");
  }
}
