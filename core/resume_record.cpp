/*
 * Reads and writes the small text record kept beside a part file. It holds a fixed first line,
 * then one "address " line and one "validator " line, each ended by a newline, with nothing after.
 * Reading takes the file only through a bounded read that follows no link and accepts only this
 * user's files, then parses it strictly. Both reading and writing pass the record through CanKeep,
 * so a record that is read back is always one that could have been written.
 */
#include "core/resume_record.h"

#include <algorithm>
#include <cerrno>

#include "sys/bounded_read.h"
#include "sys/file_write.h"
#include "sys/paths.h"

namespace {

constexpr std::string_view kFirstLine = "novelfetch resume 1\n";
constexpr std::string_view kAddressKey = "address ";
constexpr std::string_view kValidatorKey = "validator ";
// A keepable record is at most 20 + 8 + 8192 + 1 + 10 + 1024 + 1 = 9256 bytes, so the 16 KiB read
// limit never cuts one short.
constexpr size_t kMaxAddressBytes = 8 * 1024;
constexpr size_t kMaxValidatorBytes = 1024;
constexpr size_t kMaxRecordBytes = 16 * 1024;

// A newline inside a field would break the one-field-a-line layout, so all bytes below 0x20 and
// DEL are refused. Bytes from 0x80 up pass, which leaves double-byte code page 936 text intact.
bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The value of the line that starts with `key`, taken from the front of `text`.
std::optional<std::string> TakeLine(std::string_view& text, std::string_view key) {
  if (!text.starts_with(key)) return std::nullopt;
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string value(text.substr(key.size(), end - key.size()));
  text.remove_prefix(end + 1);
  return value;
}

}  // namespace

bool CanKeep(const ResumeRecord& record) {
  return !record.address.empty() && !record.validator.empty() &&
         record.address.size() <= kMaxAddressBytes &&
         record.validator.size() <= kMaxValidatorBytes && !HasControlByte(record.address) &&
         !HasControlByte(record.validator);
}

std::optional<ResumeRecord> ReadResumeRecord(std::string_view pathText) {
  BoundedReadRules rules;
  rules.limit = kMaxRecordBytes;
  rules.followLinks = false;
  rules.ownFilesOnly = true;
  const BoundedRead read = ReadBoundedFile(NativePath(pathText), rules);
  if (read.outcome != BoundedRead::Outcome::kRead) return std::nullopt;
  std::string_view text = read.bytes;
  if (!text.starts_with(kFirstLine)) return std::nullopt;
  text.remove_prefix(kFirstLine.size());
  ResumeRecord record;
  std::optional<std::string> address = TakeLine(text, kAddressKey);
  std::optional<std::string> validator = TakeLine(text, kValidatorKey);
  // The validator is looked for where the address line ended, so the two lines must come in this
  // order. Any bytes after them reject the whole file.
  if (!address || !validator || !text.empty()) return std::nullopt;
  record.address = std::move(*address);
  record.validator = std::move(*validator);
  // This also rejects lines that were present but empty, such as "address \n".
  if (!CanKeep(record)) return std::nullopt;
  return record;
}

int WriteResumeRecord(std::string_view pathText, const ResumeRecord& record) {
  // The record is checked first, so nothing is written for a record that could not be read back.
  if (!CanKeep(record)) return EINVAL;
  std::string text(kFirstLine);
  text.append(kAddressKey).append(record.address).append("\n");
  text.append(kValidatorKey).append(record.validator).append("\n");
  FileWriteError error;
  if (WriteWholeFile(pathText, text, error)) return 0;
  // EIO stands in whenever the write failed without recording an errno value.
  return error.errnoValue != 0 ? error.errnoValue : EIO;
}
