/*
 * Builds the site profile and fills in its templates. LoadSiteProfile starts from the built-in
 * values and reads the [Site] keys named in kKeys from each file in turn, so a later file
 * overrides an earlier one. Each key is then checked by its kind: patterns must compile, and
 * templates may only use the placeholders allowed by the key's bit mask. A key that fails goes
 * back to its built-in value. The command-line hosts are applied last. ExpandTemplate uses the
 * same placeholder table to fill in templates, and ApplySiteProfile passes the CA file to the web
 * settings.
 */
#include "core/site_profile.h"

#include <filesystem>
#include <system_error>

#include "core/builtin_profile.h"
#include "sys/ini_file.h"
#include "sys/paths.h"
#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/url_encode.h"
#include "web/web_settings.h"

namespace {

// Placeholders, as bits: which ones a template key may hold.
enum Placeholder : unsigned {
  // The values are distinct bits, so a key's allowed set is an OR: SearchPath allows kKeyword |
  // kHosts = 1 | 2 | 4 = 7.
  kKeyword = 1,
  kNovelHost = 2,
  kFileHost = 4,
  kYear = 8,
  kName = 16,
  kPage = 32,
};
// Every template key in kKeys allows both hosts.
constexpr unsigned kHosts = kNovelHost | kFileHost;

struct PlaceholderName {
  std::string_view name;
  Placeholder bit;
};
constexpr PlaceholderName kPlaceholders[] = {{"keyword", kKeyword},    {"novel_host", kNovelHost},
                                             {"file_host", kFileHost}, {"year", kYear},
                                             {"name", kName},          {"page", kPage}};

enum class Kind { kPlain, kPattern, kTemplate };

struct Key {
  std::string_view name;
  std::string SiteProfile::*value;
  Kind kind;
  unsigned placeholders;  // for templates
};

// The member pointer lets one loop read, check and reset any field. The kind picks the check, and
// table order is the order in which keys are loaded.
constexpr Key kKeys[] = {
    {"NovelHost", &SiteProfile::novelHost, Kind::kPlain, 0},
    {"FileHost", &SiteProfile::fileHost, Kind::kPlain, 0},
    {"StartPage", &SiteProfile::startPage, Kind::kPlain, 0},
    {"CaFile", &SiteProfile::caFile, Kind::kPlain, 0},
    {"SearchPath", &SiteProfile::searchPath, Kind::kTemplate, kKeyword | kHosts},
    {"SearchBody", &SiteProfile::searchBody, Kind::kTemplate, kKeyword | kHosts},
    {"ResultPattern", &SiteProfile::resultPattern, Kind::kPattern, 0},
    {"DatePattern", &SiteProfile::datePattern, Kind::kPattern, 0},
    {"ComputedAddress", &SiteProfile::computedAddress, Kind::kTemplate, kYear | kName | kHosts},
    {"DownloadPagePattern", &SiteProfile::downloadPagePattern, Kind::kPattern, 0},
    {"DownloadPageAddress", &SiteProfile::downloadPageAddress, Kind::kTemplate, kPage | kHosts},
    {"DownloadLinkPattern", &SiteProfile::downloadLinkPattern, Kind::kPattern, 0},
    {"ProbeKeyword", &SiteProfile::probeKeyword, Kind::kPlain, 0},
};

// A placeholder at `at` ("{" + lower-case letters and "_" + "}"): its name, else "".
std::string_view PlaceholderAt(std::string_view text, size_t at) {
  // For "a{page}b" with `at` 1, the scan stops at the "}" at index 6 and the name is "page". For
  // "{}", "{Page}" or a "{" with no closing brace, the name is "".
  size_t end = at + 1;
  while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) ++end;
  if (end == at + 1 || end >= text.size() || text[end] != '}') return {};
  return text.substr(at + 1, end - at - 1);
}

const PlaceholderName* FindPlaceholder(std::string_view name) {
  for (const PlaceholderName& placeholder : kPlaceholders) {
    if (placeholder.name == name) return &placeholder;
  }
  return nullptr;
}

// Why the template cannot be used as `key`, or "".
std::string TemplateProblem(std::string_view value, const Key& key) {
  // Braces that are not shaped like a placeholder, such as "{1,3}" in a pattern-like text, are
  // skipped. Only a well-formed name that is unknown or not allowed for this key is reported.
  for (size_t at = value.find('{'); at != std::string_view::npos; at = value.find('{', at + 1)) {
    const std::string_view name = PlaceholderAt(value, at);
    if (name.empty()) continue;
    const PlaceholderName* known = FindPlaceholder(name);
    if (!known || (key.placeholders & known->bit) == 0) {
      std::string allowed;
      for (const PlaceholderName& placeholder : kPlaceholders) {
        if ((key.placeholders & placeholder.bit) == 0) continue;
        // Lists the names in kPlaceholders order. For SearchPath this gives "{keyword},
        // {novel_host}, {file_host}".
        allowed += (allowed.empty() ? "{" : ", {") + std::string(placeholder.name) + "}";
      }
      return "unknown placeholder {" + std::string(name) + "} (" + std::string(key.name) +
             " knows " + allowed + ")";
    }
  }
  return {};
}

std::string PatternProblem(std::string_view pattern) {
  std::string reason;
  // Only compiling is checked here, not how many groups the pattern has.
  if (RegexObject::CheckPattern(pattern, {}, &reason)) return {};
  return "the pattern does not compile: " + reason;
}

// "\r\n" stands for CR LF and "\"" for a double quote; every other backslash stays.
std::string Unescaped(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // substr stops at the end of the view, so a backslash near the end just fails the comparison.
    // A single "\r" or "\n" is kept as written.
    if (value[i] == '\\' && value.substr(i, 4) == "\\r\\n") {
      text += "\r\n";
      i += 3;
    } else if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '"') {
      text += '"';
      ++i;
    } else {
      text += value[i];
    }
  }
  return text;
}

// What a key of [Site] says, or nothing when the section or the key is missing.
std::optional<std::string> SiteValue(const IniText& ini, std::string_view key) {
  // A value can hold neither a line break nor a zero byte: this one stands for "missing".
  static constexpr std::string_view kMissing{"\n\0", 2};
  std::string value = IniValue(ini, kSiteSection, key, kMissing);
  if (value == kMissing) return std::nullopt;
  // Unescaping works on the UTF-8 text before it is converted to the narrow code page.
  return Utf8ToGbk(Unescaped(value));
}

void Override(const std::optional<std::string>& given, std::string& value) {
  // An omitted option keeps the files' value, while a given empty string replaces it with "".
  if (given) value = *given;
}

}  // namespace

SiteProfile::SiteProfile()
    : searchPath(kSearchPath),
      searchBody(kSearchBody),
      resultPattern(kResultPattern),
      datePattern(kDatePattern),
      computedAddress(kComputedAddress),
      downloadPagePattern(kDownloadPagePattern),
      downloadPageAddress(kDownloadPageAddress),
      downloadLinkPattern(kDownloadLinkPattern),
      probeKeyword(kProbeKeyword) {}

std::string DefaultSiteConfigFile() {
  return SettingsDirectory() + std::string(kPathSeparator) + std::string(kSiteConfigFileName);
}

SiteProfile LoadSiteProfile(const std::vector<std::string>& files, const HostOverrides& hosts,
                            std::vector<ProfileProblem>* problems,
                            std::vector<IniProblem>* warnings) {
  // Each entry keeps a pointer to its name in `files`, which outlives this function, so a problem
  // can be credited to that file.
  std::vector<std::pair<const std::string*, IniText>> read;
  for (const std::string& file : files) {
    IniProblem problem;
    // A failed read with an empty reason is skipped silently. A read that fails with a reason is
    // recorded only when `warnings` was passed in.
    if (std::optional<IniText> ini = ReadIniFile(file, IniAccess::kOwnFolder, &problem)) {
      read.emplace_back(&file, std::move(*ini));
    } else if (!problem.reason.empty() && warnings) {
      warnings->push_back(std::move(problem));
    }
  }
  // Provides the fallback value for any key whose configured value is rejected.
  const SiteProfile builtIn;
  SiteProfile profile;
  for (const Key& key : kKeys) {
    const std::string* source = nullptr;
    // Every file is read, and the last file that has the key wins and becomes its `source`.
    for (const auto& [file, ini] : read) {
      if (std::optional<std::string> value = SiteValue(ini, key.name)) {
        profile.*key.value = std::move(*value);
        source = file;
      }
    }
    // A key found in no file keeps its built-in value and is not checked.
    if (!source) continue;
    const std::string& value = profile.*key.value;
    const std::string problem = key.kind == Kind::kPattern    ? PatternProblem(value)
                                : key.kind == Kind::kTemplate ? TemplateProblem(value, key)
                                                              : std::string();
    if (problem.empty()) continue;
    if (problems) problems->push_back({*source, std::string(key.name), problem});
    // A rejected value falls back to the built-in one, not to a valid value from an earlier file.
    // For example, a good ResultPattern in novelfetch.ini followed by a broken one in a --profile
    // file leaves the built-in pattern.
    profile.*key.value = builtIn.*key.value;
  }
  // Host overrides are applied after the checks; they are plain keys, so nothing is validated.
  Override(hosts.novelHost, profile.novelHost);
  Override(hosts.fileHost, profile.fileHost);
  Override(hosts.startPage, profile.startPage);
  Override(hosts.caFile, profile.caFile);
  return profile;
}

std::string ExpandTemplate(std::string_view profileTemplate, const SiteProfile& profile,
                           const TemplateValues& values) {
  std::string text;
  // `copied` marks the start of template text that has not yet been appended.
  size_t copied = 0;
  for (size_t at = profileTemplate.find('{'); at != std::string_view::npos;
       at = profileTemplate.find('{', at + 1)) {
    // An unknown name or a brace that is not a placeholder stays in place and is copied later
    // along with the text around it.
    const PlaceholderName* known = FindPlaceholder(PlaceholderAt(profileTemplate, at));
    if (!known) continue;
    text.append(profileTemplate.substr(copied, at - copied));
    switch (known->bit) {
      case kKeyword:
        // {keyword} and {name} are percent-encoded, while {year}, {page} and the hosts are
        // inserted exactly as given.
        text += UrlEncode(values.keyword, /*keepPlain=*/false, /*toUtf8=*/true);
        break;
      case kNovelHost:
        text += profile.novelHost;
        break;
      case kFileHost:
        text += profile.fileHost;
        break;
      case kYear:
        text += values.year;
        break;
      case kName:
        text += UrlEncode(values.name, /*keepPlain=*/false, /*toUtf8=*/true);
        break;
      case kPage:
        text += values.page;
        break;
    }
    // For "/s?{page}x" with `at` 3: copied = 3 + 4 + 2 = 9, which is the "x". `at` becomes 8, so
    // the next search starts at 9, just past the "}".
    copied = at + known->name.size() + 2;
    at = copied - 1;
  }
  // Appends the tail after the last placeholder, or the whole template if there were none.
  text.append(profileTemplate.substr(copied));
  return text;
}

void ApplySiteProfile(const SiteProfile& profile) {
  // Starts from the current settings so that only caFile changes.
  WebSettings settings = CurrentWebSettings();
  // Made absolute now: the start-up changes the working directory afterwards.
  std::error_code error;
  // With an error_code, std::filesystem::absolute returns an empty path on error, so the web layer
  // then gets "" (no CA file).
  const std::filesystem::path caFile =
      profile.caFile.empty() ? std::filesystem::path()
                             : std::filesystem::absolute(NativePath(profile.caFile), error);
  settings.caFile = caFile.string();
  SetWebSettings(settings);
}
