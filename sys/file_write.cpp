#include "sys/file_write.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <unistd.h>

#include "sys/paths.h"

namespace {

// Closes the descriptor and removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }

  // Creates a new file beside `target`; errno set on failure. O_EXCL and O_NOFOLLOW: a name
  // someone else planted, even a link, is never opened, another name is tried instead.
  bool Create(const std::filesystem::path& target) {
    // A short piece of the target's name tells a left-over file's origin after a crash, and
    // keeps the temporary name within the length the target's own name may have.
    const std::string base = target.filename().native().substr(0, 64);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::uint64_t random = 0;
      if (getrandom(&random, sizeof random, 0) != sizeof random) random ^= Fallback();
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random));
      const std::filesystem::path path = target.parent_path() / ("." + base + suffix);
      fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        path_ = path;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  // Syncs, closes and renames the file onto `target`, which then is no longer removed.
  bool Commit(const std::filesystem::path& target) {
    if (fdatasync(fd_) != 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return false;  // a quota is sometimes only enforced here
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  static std::uint64_t Fallback() {
    static std::atomic<std::uint64_t> counter{0};
    return (static_cast<std::uint64_t>(getpid()) << 32) ^ ++counter;
  }

  int fd_ = -1;
  std::filesystem::path path_;
};

bool Fail(FileWriteError& error, int errnoValue) {
  error = {FileFailureOf(errnoValue), errnoValue};
  return false;
}

}  // namespace

bool WriteWholeFile(std::string_view pathText, std::string_view bytes, FileWriteError& error) {
  error = {};
  if (pathText.empty()) return Fail(error, EINVAL);
  const std::filesystem::path target = NativePath(pathText);
  // "folder/" names no file; rename would say so only after the whole write.
  if (!target.has_filename()) return Fail(error, EISDIR);
  TemporaryFile file;
  if (!file.Create(target) || !file.WriteAll(bytes) || !file.Commit(target)) {
    const int saved = errno;
    return Fail(error, saved);
  }
  return true;
}

bool WriteWholeFile(std::string_view pathText, std::string_view bytes, std::string* failure) {
  FileWriteError error;
  const bool written = WriteWholeFile(pathText, bytes, error);
  if (failure) *failure = std::string(FileFailureWords(error.kind));
  return written;
}
