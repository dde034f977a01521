#pragma once
// The part file a download streams into, beside the book: written as the bytes arrive,
// synced at the end, then made the book's file, or kept for a later download to continue.
// It never follows a link and never writes into a file someone else put at its name.

#include <cstdint>
#include <filesystem>
#include <string_view>

class PartFile {
 public:
  PartFile() = default;
  ~PartFile() { Close(); }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Opens the file at `path` to add to its end. Only a regular file of this user with no
  // other name (no hard link) is taken; Size() is then what it holds. Returns 0, or the errno
  // value why not (ELOOP for a link, EPERM for any other file); nothing is changed then.
  int OpenToAppend(const std::filesystem::path& path);

  // Creates an empty file at `path`: whatever has that name (a link included) is removed
  // first, never followed. The mode is 0666 less the umask. Returns 0 or the errno value.
  int Create(const std::filesystem::path& path);

  // Writes all of `bytes` at the end; 0 or the errno value.
  int Write(std::string_view bytes);

  // Flushes the file to the disk and closes it; 0 or the errno value.
  int Finish();

  // Closes the file as it stands (nothing is flushed or removed).
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  // Bytes in the file: those it held when opened, plus those written since.
  std::uint64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Removes the file at `path` if there is one (a link as a link); errors are ignored.
void RemoveFile(const std::filesystem::path& path);
