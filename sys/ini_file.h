#pragma once
// INI values read and written the way the platform's profile-string functions do it, with
// values kept as the bytes they are (no encoding is assumed or changed). A settings file may
// be anything: a read never blocks, takes only a regular file of at most kIniFileLimit bytes,
// and counts anything else as no file; a write replaces the file atomically.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Longest value handed back, in bytes (the platform's 10,240-character buffer less its zero).
inline constexpr size_t kIniValueLimit = 10'239;

// Largest settings file read; a larger one counts as no file.
inline constexpr size_t kIniFileLimit = size_t{1} << 20;

// Where the file lives, which decides what is trusted at its name.
enum class IniAccess {
  kOwnFolder,     // the user's own settings folder: links are followed
  kSharedFolder,  // a folder others can write (the temporary folder): only a regular file that
                  // is not a link and belongs to the user is read; anything else is left alone
};

// Why a file that is there was not read.
struct IniProblem {
  std::string file;    // the file as the caller named it
  std::string reason;  // plain English, e.g. "it is a folder"
};

// A settings file's lines, each with the line break that ended it ("" or "\r" for a last
// line without LF), kept byte for byte so a write changes only the line it must.
struct IniLine {
  std::string content;
  std::string ending;
};
struct IniText {
  std::vector<IniLine> lines;
};

// The lines of `bytes`, split at LF (a CR before the LF, or ending the bytes, belongs to the
// break).
IniText ParseIniText(std::string_view bytes);

// The file's bytes again.
std::string IniTextBytes(const IniText& ini);

// The value of `key` in `section`. Section and key match without regard to ASCII letter
// case; the first match counts. The value is trimmed of spaces and tabs; a pair of double
// quotes enclosing all of what is left is taken off (`K="/books/"` gives /books/); then it is
// cut to kIniValueLimit bytes, never inside a double-byte character. `defaultValue` when the
// section or key is missing; a key present with an empty value gives "".
std::string IniValue(const IniText& ini, std::string_view section, std::string_view key,
                     std::string_view defaultValue);

// Stores `value` under `key` in `section`, adding the section or the key as needed; every
// other line stays as it was. A value that would not read back as it is (blanks at an end, or
// double quotes at both ends) is written in double quotes, so IniValue gives it back exactly.
// False, with `ini` unchanged and `failure` saying why, when a name or the value holds a line
// break, the section a "]", the key a "=" or a leading "[", a name has blanks at an end, or
// the value is longer than kIniValueLimit (or would be cut there inside a character).
bool SetIniValue(IniText& ini, std::string_view section, std::string_view key,
                 std::string_view value, std::string* failure = nullptr);

// Reads the INI file at `fileText` (a code page 936 path) once, for many IniValue look-ups.
// Nothing when there is no file to read: a missing file (no problem reported), or a folder,
// named pipe, device, socket, a file over kIniFileLimit, one that cannot be read, and under
// kSharedFolder a link or another user's file (`problem`, when given, then says which and
// why). The read never blocks.
std::optional<IniText> ReadIniFile(std::string_view fileText,
                                   IniAccess access = IniAccess::kOwnFolder,
                                   IniProblem* problem = nullptr);

// IniValue of the file at `fileText` as ReadIniFile reads it; `defaultValue` when there is no
// file to read (and `problem`, when given, says why for a file that is there).
std::string ReadIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                         std::string_view defaultValue, IniProblem* problem = nullptr);
std::string ReadIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                         std::string_view defaultValue, IniAccess access,
                         IniProblem* problem = nullptr);

// Stores `value` under `key` in `section` of the file (SetIniValue), creating the file as
// needed, and replaces the file atomically with a new one (a link at the name is replaced,
// never written through). The file is read first with ReadIniFile's rules: under kOwnFolder a
// file that is there but cannot be read is left as it is and the write fails; under
// kSharedFolder such a file counts as missing and is replaced where the folder allows (a
// folder at the name makes the write fail). False when SetIniValue refuses, the file would
// grow past kIniFileLimit, or the file cannot be written; `failure`, when given, then says why
// in plain English.
bool WriteIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                   std::string_view value, std::string* failure = nullptr);
bool WriteIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                   std::string_view value, IniAccess access, std::string* failure = nullptr);
