#include "sys/ini_file.h"

#include <algorithm>

#include "sys/bounded_read.h"
#include "sys/file_write.h"
#include "sys/paths.h"
#include "text/text_helpers.h"

namespace {

// Where a key was found: the line and its raw value (after the "=", untrimmed).
struct KeyAt {
  size_t line;
  std::string_view value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && TextLower(a) == TextLower(b);
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
  const std::string_view line = TrimBlanks(content);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  return TrimBlanks(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
}

// First line of the section's body, or nothing when the section is missing.
std::optional<size_t> FindSection(const std::vector<IniLine>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i].content);
    if (name && SameName(*name, section)) return i + 1;
  }
  return std::nullopt;
}

// One past the last line of the section whose body starts at `body`.
size_t SectionEnd(const std::vector<IniLine>& lines, size_t body) {
  while (body < lines.size() && !SectionName(lines[body].content)) ++body;
  return body;
}

std::optional<KeyAt> FindKey(const std::vector<IniLine>& lines, size_t body, size_t end,
                             std::string_view key) {
  for (size_t i = body; i < end; ++i) {
    const std::string_view content = lines[i].content;
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameName(TrimBlanks(content.substr(0, equals)), key)) {
      return KeyAt{i, content.substr(equals + 1)};
    }
  }
  return std::nullopt;
}

bool IsQuoted(std::string_view value) {
  return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// The value cut to kIniValueLimit bytes, never inside a double-byte character.
std::string_view CutToLimit(std::string_view value) {
  size_t cut = 0;
  while (cut < value.size()) {
    const size_t length = IsLeadByte(value[cut]) ? 2 : 1;
    if (cut + length > kIniValueLimit) break;
    cut += length;
  }
  return value.substr(0, std::min(cut, value.size()));
}

// The value as the profile functions hand it out: trimmed, unquoted, cut to the limit.
std::string ValueOf(std::string_view raw) {
  std::string_view value = TrimBlanks(raw);
  if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
  return std::string(CutToLimit(value));
}

// The value as written after "=", so that ValueOf gives it back.
std::string Written(std::string_view value) {
  const bool needsQuotes =
      !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
  return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

// Why the name or value cannot be stored so that it reads back, or "" when it can.
std::string_view Unstorable(std::string_view section, std::string_view key,
                            std::string_view value) {
  const auto holdsBreak = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  if (holdsBreak(section) || holdsBreak(key) || holdsBreak(value)) {
    return "line break in an INI name or value";
  }
  if (section.find(']') != std::string_view::npos) return "\"]\" in an INI section name";
  if (key.find('=') != std::string_view::npos) return "\"=\" in an INI key";
  if (key.starts_with('[')) return "\"[\" at the start of an INI key";
  if (TrimBlanks(section) != section || TrimBlanks(key) != key) {
    return "blanks at an end of an INI name";
  }
  if (CutToLimit(value).size() < value.size()) return "INI value too long (10239 bytes at most)";
  return "";
}

// True for a line that the next one would run on from (the last line may lack its LF).
bool LacksBreak(const IniLine& line) { return !line.ending.ends_with('\n'); }

// The file's own line break, or LF for a file that has none yet.
std::string LineBreakOf(const std::vector<IniLine>& lines) {
  for (const IniLine& line : lines) {
    if (!LacksBreak(line)) return line.ending;
  }
  return "\n";
}

void StoreValue(std::vector<IniLine>& lines, std::string_view section, std::string_view key,
                std::string_view value) {
  const std::string eol = LineBreakOf(lines);
  const std::string keyLine = std::string(key) + "=" + Written(value);
  const auto body = FindSection(lines, section);
  if (!body) {
    if (!lines.empty() && LacksBreak(lines.back())) lines.back().ending = eol;
    lines.push_back({"[" + std::string(section) + "]", eol});
    lines.push_back({keyLine, eol});
    return;
  }
  const size_t end = SectionEnd(lines, *body);
  if (const auto found = FindKey(lines, *body, end, key)) {
    std::string& content = lines[found->line].content;
    content = std::string(TrimBlanks(content.substr(0, content.find('=')))) + "=" + Written(value);
    return;
  }
  // A new key goes after the section's last line that holds anything, before blank lines.
  size_t at = end;
  while (at > *body && TrimBlanks(lines[at - 1].content).empty()) --at;
  if (at > 0 && LacksBreak(lines[at - 1])) lines[at - 1].ending = eol;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), IniLine{keyLine, eol});
}

BoundedRead ReadFileAt(std::string_view fileText, IniAccess access) {
  const bool shared = access == IniAccess::kSharedFolder;
  return ReadBoundedFile(NativePath(fileText),
                         {.limit = kIniFileLimit, .followLinks = !shared, .ownFilesOnly = shared});
}

}  // namespace

IniText ParseIniText(std::string_view bytes) {
  IniText ini;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    const size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    size_t contentEnd = lf == std::string_view::npos ? bytes.size() : lf;
    // A CR before the LF, or at the very end of the file, is part of the break.
    if (contentEnd > 0 && bytes[contentEnd - 1] == '\r') --contentEnd;
    ini.lines.push_back({std::string(bytes.substr(0, contentEnd)),
                         std::string(bytes.substr(contentEnd, next - contentEnd))});
    bytes.remove_prefix(next);
  }
  return ini;
}

std::string IniTextBytes(const IniText& ini) {
  std::string bytes;
  for (const IniLine& line : ini.lines) bytes += line.content + line.ending;
  return bytes;
}

std::string IniValue(const IniText& ini, std::string_view section, std::string_view key,
                     std::string_view defaultValue) {
  const auto body = FindSection(ini.lines, section);
  if (!body) return std::string(defaultValue);
  const auto found = FindKey(ini.lines, *body, SectionEnd(ini.lines, *body), key);
  if (!found) return std::string(defaultValue);
  return ValueOf(found->value);
}

bool SetIniValue(IniText& ini, std::string_view section, std::string_view key,
                 std::string_view value, std::string* failure) {
  if (const std::string_view why = Unstorable(section, key, value); !why.empty()) {
    if (failure) *failure = why;
    return false;
  }
  StoreValue(ini.lines, section, key, value);
  if (failure) failure->clear();
  return true;
}

std::optional<IniText> ReadIniFile(std::string_view fileText, IniAccess access,
                                   IniProblem* problem) {
  BoundedRead file = ReadFileAt(fileText, access);
  if (file.outcome == BoundedRead::Outcome::kRead) return ParseIniText(file.bytes);
  if (problem && file.outcome == BoundedRead::Outcome::kRefused) {
    *problem = {std::string(fileText), std::move(file.reason)};
  }
  return std::nullopt;
}

std::string ReadIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                         std::string_view defaultValue, IniProblem* problem) {
  return ReadIniValue(fileText, section, key, defaultValue, IniAccess::kOwnFolder, problem);
}

std::string ReadIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                         std::string_view defaultValue, IniAccess access, IniProblem* problem) {
  const auto ini = ReadIniFile(fileText, access, problem);
  return ini ? IniValue(*ini, section, key, defaultValue) : std::string(defaultValue);
}

bool WriteIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                   std::string_view value, std::string* failure) {
  return WriteIniValue(fileText, section, key, value, IniAccess::kOwnFolder, failure);
}

bool WriteIniValue(std::string_view fileText, std::string_view section, std::string_view key,
                   std::string_view value, IniAccess access, std::string* failure) {
  const auto fail = [failure](std::string why) {
    if (failure) *failure = std::move(why);
    return false;
  };
  IniText ini;
  if (const BoundedRead file = ReadFileAt(fileText, access);
      file.outcome == BoundedRead::Outcome::kRead) {
    ini = ParseIniText(file.bytes);
  } else if (file.outcome == BoundedRead::Outcome::kRefused && access == IniAccess::kOwnFolder) {
    // The user's own file, unreadable as it stands: never replaced by one holding a single key.
    return fail("the settings file is left as it is: " + file.reason);
  }
  if (!SetIniValue(ini, section, key, value, failure)) return false;
  const std::string bytes = IniTextBytes(ini);
  if (bytes.size() > kIniFileLimit) return fail("the settings file would grow past 1 MiB");
  return WriteWholeFile(fileText, bytes, failure);
}
