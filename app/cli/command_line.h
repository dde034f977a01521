#pragma once
// The command line of novelfetch. Without a command the windows start; a command (search,
// address, resolve, download, get, check-site, convert) does the same job on the terminal,
// or turns a book on disk into another format. The common
// options name the site, its profile and the configuration, and may stand before or after the
// command and its arguments.

#include <optional>
#include <string>
#include <vector>

#include "core/book_format.h"
#include "core/network_limits.h"
#include "core/site_profile.h"

enum class Command { kWindows, kSearch, kAddress, kResolve, kDownload, kGet, kCheckSite, kConvert };

// Exit statuses: done; the job failed (one line on stderr says why); the arguments were wrong;
// a download was stopped by Ctrl-C (128 + SIGINT, as shells report it).
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitJobFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

inline constexpr int kDefaultSearchAttempts = 30;

// Every text is the project's narrow text (GB18030).
struct CommandLine {
  HostOverrides hosts;       // --site, --file-host, --start-page, --ca-file
  NetworkOverrides network;  // --max-book-mb, --max-page-mb, --stall-seconds, --page-seconds
  std::optional<std::string> configFile;   // --config FILE instead of the settings folder's
  std::optional<std::string> profileFile;  // --profile FILE: a site profile over the config
  bool demo = false;                       // --demo: the built-in demo site serves both hosts
  int attempts = kDefaultSearchAttempts;   // --attempts: search posts before giving up

  Command command = Command::kWindows;
  // The command's arguments in the order of its usage line: search and get KEYWORD;
  // address NAME DATE; resolve PAGE_ADDRESS NAME; download ADDRESS NAME; check-site none;
  // convert FILE.
  std::vector<std::string> arguments;
  std::optional<std::string> saveDirectory;  // --dir (download, get)
  int pick = 1;                              // --pick: 1-based result number (get)
  int mode = 1;                              // --mode: 1 read the site's pages, 2 compute (get)
  bool json = false;  // --json: JSON output (search, check-site, download, get, convert)
  std::optional<std::string> keyword;  // --keyword (check-site): instead of ProbeKeyword
  // --format (download, get: as-served, utf8 or epub; convert: utf8 or epub, required) and
  // --script (download, get, convert); not given: the settings decide (convert: keep).
  std::optional<BookFormat> format;
  std::optional<BookScript> script;
  std::optional<std::string> outputPath;  // --out (convert): instead of beside the input
  std::optional<std::string> title;       // --title (convert): instead of the file's name
  std::optional<std::string> author;      // --author (convert)
};

// Outcome of parsing: either a command line to run, or an exit status and the text to print
// (help, the version, or what was wrong and a line pointing to --help) before ending.
struct ParsedCommandLine {
  std::optional<CommandLine> commandLine;
  int exitStatus = kExitSuccess;
  std::string output;  // UTF-8, for the terminal
  bool outputIsError = false;
};

// Parses the arguments after the program name. They arrive in the terminal's encoding
// (UTF-8); the texts in the result are GB18030.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What the program runs with: the site profile (the built-in one, [Site] of the configuration
// file the command line names, else the settings folder's novelfetch.ini, then the --profile
// file, then the host options) and the network limits ([Network] of the configuration file,
// then the options).
struct ProgramSettings {
  SiteProfile profile;
  NetworkLimits limits;
  // Keys that cannot be used: they keep their built-in value. The command line stops on them;
  // the window says so and carries on.
  std::vector<ProfileProblem> problems;
  // Files that are there but cannot be read (a folder, a pipe, a device, too large): they
  // count as no file, with one warning each.
  std::vector<IniProblem> warnings;
};

// Nothing when a file named on the command line is not a regular file; `error` (UTF-8) then
// says so.
std::optional<ProgramSettings> SettingsFor(const CommandLine& commandLine, std::string* error);
