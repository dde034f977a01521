#include "core/part_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name someone plants between the removal and the creation is tried again a few times.
constexpr int kCreateAttempts = 3;

}  // namespace

int PartFile::OpenToAppend(const std::filesystem::path& path) {
  Close();
  // O_NONBLOCK: a named pipe at the name must not hold the open; it is refused below.
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != geteuid()) {
    close(fd);
    return EPERM;
  }
  // Back to blocking writes (a regular file ignores the flag, but nothing is left to chance).
  fcntl(fd, F_SETFL, O_APPEND);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

int PartFile::Create(const std::filesystem::path& path) {
  Close();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // unlink removes a link itself; a folder at the name stays and the create fails.
    if (unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) {
      return errno;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      size_ = 0;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PartFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    size_ += static_cast<std::uint64_t>(written);
  }
  return 0;
}

int PartFile::Finish() {
  if (fdatasync(fd_) != 0) {
    const int error = errno;
    Close();
    return error;
  }
  const int fd = fd_;
  fd_ = -1;
  // Some file systems report a full disk or a quota only here.
  return close(fd) == 0 ? 0 : errno;
}

void PartFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void RemoveFile(const std::filesystem::path& path) { unlink(path.c_str()); }
