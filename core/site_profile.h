#pragma once
// Every fact the tool knows about the novel site, in one profile: its two hosts, the page
// opened at start, the CA certificates to trust, the search form, the patterns that cut its
// pages and the shapes of its addresses. The built-in profile is the site the tool was made
// for; section [Site] of novelfetch.ini (or of --config's file) changes any key, a --profile
// file changes any key over that, and the host options of the command line win over both.
// Texts are the project's narrow texts (GB18030); the files are UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/builtin_profile.h"
#include "sys/ini_file.h"

// Placeholders until a site is configured: reserved example names, so nothing real is asked.
inline constexpr std::string_view kDefaultNovelHost = "novel.example.com";
inline constexpr std::string_view kDefaultFileHost = "files.example.com";

inline constexpr std::string_view kSiteConfigFileName = "novelfetch.ini";
inline constexpr std::string_view kSiteSection = "Site";

struct SiteProfile {
  std::string novelHost{kDefaultNovelHost};  // host[:port] of the search form and book pages
  std::string fileHost{kDefaultFileHost};    // host[:port] of the computed download addresses
  std::string startPage;                     // opened in the browser at start; "" opens none
  std::string caFile;                        // PEM certificates instead of the system's; "" none
  // The search form: POST to http://{novel_host}SearchPath with SearchBody.
  std::string searchPath;
  std::string searchBody;
  // One result; groups 1 to 6: name, author, introduction, book page address, size, date.
  // "<em>" and "</em>" are taken out of the page before it runs, whatever the profile says.
  std::string resultPattern;
  std::string datePattern;          // group 1: the year of a result's date
  std::string computedAddress;      // mode (2): the file server's address of a book
  std::string downloadPagePattern;  // on a book page, group 1: its download page ({page})
  std::string downloadPageAddress;  // the download page's address
  std::string downloadLinkPattern;  // on a download page, group 1: the link without "http://"
  std::string probeKeyword;         // what check-site searches for

  // The built-in site.
  SiteProfile();
};

// A key whose value cannot be used: the file it came from, the key and why (texts).
struct ProfileProblem {
  std::string file;
  std::string key;
  std::string reason;
};

// Host values given on the command line; an omitted one leaves the files' value.
struct HostOverrides {
  std::optional<std::string> novelHost = {};
  std::optional<std::string> fileHost = {};
  std::optional<std::string> startPage = {};
  std::optional<std::string> caFile = {};
};

// The configuration file in the settings folder (beside the program for a portable build).
std::string DefaultSiteConfigFile();

// The built-in profile, then [Site] of each file in `files` in order (a missing file, section
// or key keeps what was there; a key present with an empty value gives ""), then `hosts`.
// Every pattern must compile and every template may hold only its own placeholders: a key that
// does not is reported in `problems` and keeps its built-in value. Values are read from UTF-8;
// in them "\r\n" stands for CR LF and "\"" for a double quote, every other backslash stays.
// A file that is there but cannot be read (a folder, a pipe, a device, too large) counts as no
// file and is listed in `warnings`.
SiteProfile LoadSiteProfile(const std::vector<std::string>& files, const HostOverrides& hosts,
                            std::vector<ProfileProblem>* problems,
                            std::vector<IniProblem>* warnings = nullptr);

// The values a template's placeholders stand for. {keyword} and {name} are written as the
// UTF-8 bytes of their text, each as "%" and two upper-case hex digits.
struct TemplateValues {
  std::string_view keyword = {};
  std::string_view year = {};
  std::string_view name = {};
  std::string_view page = {};
};

// `profileTemplate` with each placeholder replaced: {keyword}, {novel_host}, {file_host},
// {year}, {name}, {page}. An unknown placeholder stays as written (LoadSiteProfile refuses
// such templates).
std::string ExpandTemplate(std::string_view profileTemplate, const SiteProfile& profile,
                           const TemplateValues& values);

// Hands the CA file to the web layer (its other settings stay as they are); a relative path
// counts from the working directory at the time of the call.
void ApplySiteProfile(const SiteProfile& profile);
