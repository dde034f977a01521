/*
 * Parses the program's arguments with CLI11 into a CommandLine and turns that into program
 * settings. The common options sit on the top-level app, and each command is a subcommand with its
 * own positional arguments and options. Values land in one RawOptions as the terminal gave them,
 * while Options keeps the option handles so that later code can tell given options from defaults.
 * After the parse, ParseCommandLine and TakeCommand convert the given texts with Utf8ToGbk and
 * leave options that were not given empty; SettingsFor then checks the named files and loads the
 * site profile and network limits.
 */
#include "app/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <array>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "sys/paths.h"
#include "text/code_page.h"

namespace {

// What CLI11 fills in, still in the terminal's encoding.
struct RawOptions {
  std::string site;
  std::string fileHost;
  std::string startPage;
  std::string caFile;
  std::string config;
  std::string profile;
  bool demo = false;
  int attempts = kDefaultSearchAttempts;
  // Every subcommand binds its i-th positional argument to words[i]; two slots suffice because no
  // entry in CommandEntries takes more than two arguments.
  std::array<std::string, 2> words;  // the command's arguments; one command runs at a time
  std::string dir;
  int pick = 1;
  int mode = 1;
  bool json = false;
  std::string keyword;
  std::string format;
  std::string script;
  std::string out;
  std::string title;
  std::string author;
  // Each limit stays empty unless its option was given, since its callback runs only then.
  NetworkOverrides network;
};

// Handles whose count() decides whether a CommandLine field is set; they point into the CLI::App
// that made them, so they are read only while that app lives.
struct Options {
  CLI::Option* site;
  CLI::Option* fileHost;
  CLI::Option* startPage;
  CLI::Option* caFile;
  CLI::Option* config;
  CLI::Option* profile;
  std::vector<CLI::Option*> dir;  // one per command that takes it
  // Null until AddCommandOptions adds check-site's --keyword, which is why TakeCommand tests the
  // pointer before counting.
  CLI::Option* keyword = nullptr;
  std::vector<CLI::Option*> format;  // one per command that takes it
  std::vector<CLI::Option*> script;
  CLI::Option* out = nullptr;
  CLI::Option* title = nullptr;
  CLI::Option* author = nullptr;
};

struct CommandEntry {
  const char* name;
  Command command;
  const char* description;
  std::vector<std::pair<const char*, const char*>> arguments;  // name, description
};

// A function-local static, so the entry pointers AddCommands hands out stay valid for the whole
// run.
const std::vector<CommandEntry>& CommandEntries() {
  static const std::vector<CommandEntry> entries = {
      {"search",
       Command::kSearch,
       "Search the site; print one line per result: its six cells, TAB-separated, in match "
       "order",
       {{"KEYWORD", "What to search for"}}},
      {"address",
       Command::kAddress,
       "Print the download address computed from a book's name and date (mode 2)",
       {{"NAME", "The book's name"}, {"DATE", "The book's date, year-month-day"}}},
      {"resolve",
       Command::kResolve,
       "Print the download address the site's pages give for a book (mode 1)",
       {{"PAGE_ADDRESS", "The book page's address, as the search prints it"},
        {"NAME", "The book's name"}}},
      {"download",
       Command::kDownload,
       "Save what ADDRESS serves as DIR + NAME + \".txt\"; print the path written",
       {{"ADDRESS", "The download address"}, {"NAME", "The book's name"}}},
      {"get",
       Command::kGet,
       "Search, take result N, work out its download address, download and save it; print the "
       "path written",
       {{"KEYWORD", "What to search for"}}},
      {"check-site",
       Command::kCheckSite,
       "Check the site step by step against the profile: the search, the result rows, the "
       "computed address, the book page, the download page and the resolved address",
       {}},
      {"convert",
       Command::kConvert,
       "Convert a book's file (GB18030 or UTF-8 text) to UTF-8 text or an EPUB; print the path "
       "written and the chapters found",
       {{"FILE", "The book's file"}}},
  };
  return entries;
}

// Paths are texts inside: one that does not convert back unchanged would become another path.
const CLI::Validator kCodePagePath(
    [](std::string& value) -> std::string {
      // CLI11 takes an empty return as success and any other text as the error to show; a path
      // passes only when UTF-8 to code page and back yields the same text.
      if (GbkToUtf8(Utf8ToGbk(value)) == value) return "";
      return "the path does not convert to a text and back unchanged: " + value;
    },
    "");

// Adds the options every command shares; with fallthrough they may also follow a subcommand. The
// returned handles let ParseCommandLine turn the site, hosts and files into optional texts that
// are empty when not given.
Options AddCommonOptions(CLI::App& app, RawOptions& raw) {
  Options options;
  options.site = app.add_option("--site", raw.site, "The novel site")->type_name("HOST[:PORT]");
  options.fileHost = app.add_option("--file-host", raw.fileHost, "The site's file server")
                         ->type_name("HOST[:PORT]");
  options.startPage =
      app.add_option("--start-page", raw.startPage, "Page opened at start (\"\" opens none)")
          ->type_name("ADDRESS");
  options.caFile =
      app.add_option("--ca-file", raw.caFile, "PEM certificates to trust instead of the system's")
          ->type_name("FILE")
          ->check(kCodePagePath);
  options.config =
      app.add_option("--config", raw.config,
                     "Configuration file instead of novelfetch.ini in the settings folder")
          ->type_name("FILE")
          ->check(kCodePagePath);
  options.profile =
      app.add_option("--profile", raw.profile,
                     "Site profile (UTF-8 INI, section Site) over the configuration file's")
          ->type_name("FILE")
          ->check(kCodePagePath);
  app.add_option("--attempts", raw.attempts,
                 "Search posts before giving up, one a second at most (default 30)")
      ->type_name("N")
      ->check(CLI::Range(1, 1'000'000).description(""));
  app.add_flag("--demo", raw.demo, "Serve both hosts from the built-in demo site");
  // Each network limit goes through a callback into an optional int, so no default is stored here;
  // only a given value in 1 to kMaxNetworkValue is set.
  const auto limit = [&app](const char* name, std::optional<int>& value, const char* what) {
    app.add_option_function<int>(
           name, [&value](int given) { value = given; }, what)
        ->type_name("N")
        ->check(CLI::Range(1, kMaxNetworkValue).description(""));
  };
  limit("--max-book-mb", raw.network.maxBookMB, "Largest book saved, in MiB (default 1024)");
  limit("--max-page-mb", raw.network.maxPageMB,
        "Largest page read (search answer, book page), in MiB (default 32)");
  limit("--stall-seconds", raw.network.stallSeconds,
        "A transfer that gets fewer than 1,024 bytes in this many seconds fails (default 60)");
  limit("--page-seconds", raw.network.pageSeconds,
        "Longest time one page request may take, in seconds (default 120)");
  return options;
}

// --format and --script of the commands that save a book.
void AddFormatOptions(CLI::App& command, Command kind, RawOptions& raw, Options& options) {
  // convert reads a local file, so it offers no as-served format and must be told its format; the
  // download commands may leave --format out and fall back to the stored choice later.
  const bool convert = kind == Command::kConvert;
  CLI::Option* format =
      command
          .add_option("--format", raw.format,
                      convert ? "utf8: UTF-8 text; epub: an EPUB split at the chapter headings"
                              : "as-served: the bytes the site sent; utf8: UTF-8 text; epub: an "
                                "EPUB (default: the saved one of \"To configure.ini\", else "
                                "as-served)")
          ->type_name(convert ? "utf8|epub" : "as-served|utf8|epub");
  if (convert) {
    format->check(CLI::IsMember({"utf8", "epub"}).description(""))->required();
  } else {
    format->check(CLI::IsMember({"as-served", "utf8", "epub"}).description(""));
  }
  // Each saving command adds its own --format and --script bound to the same raw fields; the
  // vectors collect them so that AnyGiven sees whichever one was used.
  options.format.push_back(format);
  options.script.push_back(
      command
          .add_option("--script", raw.script,
                      convert ? "Characters for utf8 and epub: keep (default), simplified or "
                                "traditional"
                              : "Characters for utf8 and epub: keep, simplified or traditional "
                                "(default: the saved one, else keep)")
          ->type_name("keep|simplified|traditional")
          ->check(CLI::IsMember({"keep", "simplified", "traditional"}).description("")));
  // The three saving commands get --json here, while search and check-site add theirs in
  // AddCommandOptions, so no command has two.
  command.add_flag("--json", raw.json,
                   "Print one JSON object: the path written, its size in bytes, the format, and "
                   "the chapters (count, missing and repeated numbers)");
}

void AddConvertOptions(CLI::App& command, RawOptions& raw, Options& options) {
  options.out = command
                    .add_option("--out", raw.out,
                                "The file to write (default: beside FILE, FILE's name without its "
                                "extension, then .epub or .utf8.txt); never FILE itself")
                    ->type_name("PATH")
                    ->check(kCodePagePath);
  options.title =
      command.add_option("--title", raw.title, "The EPUB's title (default: FILE's name)")
          ->type_name("T");
  options.author = command.add_option("--author", raw.author, "The EPUB's author")->type_name("A");
}

CLI::Option* AddDirOption(CLI::App& command, RawOptions& raw) {
  return command
      .add_option("--dir", raw.dir,
                  "Save folder (default: the saved one of \"To configure.ini\", else the current "
                  "folder)")
      ->type_name("DIR")
      ->check(kCodePagePath);
}

void AddCommandOptions(CLI::App& command, Command kind, RawOptions& raw, Options& options) {
  if (kind == Command::kSearch) {
    command.add_flag("--json", raw.json, "Print one JSON array of rows, each of six cells");
  }
  if (kind == Command::kCheckSite) {
    command.add_flag("--json", raw.json, "Print the steps as one JSON object");
    options.keyword =
        command.add_option("--keyword", raw.keyword, "What to search for (default: ProbeKeyword)")
            ->type_name("K");
  }
  if (kind == Command::kDownload || kind == Command::kGet) {
    options.dir.push_back(AddDirOption(command, raw));
  }
  if (kind == Command::kDownload || kind == Command::kGet || kind == Command::kConvert) {
    AddFormatOptions(command, kind, raw, options);
  }
  if (kind == Command::kConvert) AddConvertOptions(command, raw, options);
  // --pick is checked only against 1 to 1,000,000 here; whether the search gave that many results
  // is known only after it runs.
  if (kind == Command::kGet) {
    command.add_option("--pick", raw.pick, "Which result, from 1 (default 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 1'000'000).description(""));
    command
        .add_option("--mode", raw.mode,
                    "1: the address the site's pages give (default); 2: the computed one")
        ->type_name("1|2")
        ->check(CLI::IsMember({1, 2}).description(""));
  }
}

// Returns each subcommand with its entry so that TakeCommand can learn which one parsed and how
// many arguments it has.
std::vector<std::pair<CLI::App*, const CommandEntry*>> AddCommands(CLI::App& app, RawOptions& raw,
                                                                   Options& options) {
  std::vector<std::pair<CLI::App*, const CommandEntry*>> commands;
  for (const CommandEntry& entry : CommandEntries()) {
    CLI::App* command = app.add_subcommand(entry.name, entry.description);
    command->footer("The common options (novelfetch --help) may stand here too.");
    for (size_t i = 0; i < entry.arguments.size(); ++i) {
      // Every positional argument is required, so a parsed command always has all its words; only
      // convert's FILE is a path and gets the round-trip check.
      CLI::Option* argument =
          command->add_option(entry.arguments[i].first, raw.words[i], entry.arguments[i].second)
              ->type_name("")
              ->required();
      if (entry.command == Command::kConvert) argument->check(kCodePagePath);
    }
    AddCommandOptions(*command, entry.command, raw, options);
    commands.emplace_back(command, &entry);
  }
  // Zero subcommands are allowed, which leaves the window to start, and more than one is refused,
  // so TakeCommand finds at most one parsed.
  app.require_subcommand(0, 1);
  return commands;
}

// Text given as empty still counts as given: --start-page "" yields an empty string rather than
// nullopt, which is how it can ask for no page.
std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  if (option->count() == 0) return std::nullopt;
  return Utf8ToGbk(value);
}

bool AnyGiven(const std::vector<CLI::Option*>& options) {
  for (const CLI::Option* option : options) {
    if (option->count() > 0) return true;
  }
  return false;
}

// pick, mode and json are copied whether given or not, keeping the RawOptions defaults 1, 1 and
// false; the other per-command fields stay empty unless their option was given.
void TakeCommand(const std::vector<std::pair<CLI::App*, const CommandEntry*>>& commands,
                 const RawOptions& raw, const Options& options, CommandLine& commandLine) {
  for (const auto& [command, entry] : commands) {
    if (!command->parsed()) continue;
    commandLine.command = entry->command;
    for (size_t i = 0; i < entry->arguments.size(); ++i) {
      commandLine.arguments.push_back(Utf8ToGbk(raw.words[i]));
    }
  }
  if (AnyGiven(options.dir)) commandLine.saveDirectory = Utf8ToGbk(raw.dir);
  commandLine.pick = raw.pick;
  commandLine.mode = raw.mode;
  commandLine.json = raw.json;
  if (options.keyword && options.keyword->count() > 0) {
    commandLine.keyword = Utf8ToGbk(raw.keyword);
  }
  if (AnyGiven(options.format)) commandLine.format = ParseBookFormat(raw.format);
  if (AnyGiven(options.script)) commandLine.script = ParseBookScript(raw.script);
  if (options.out && options.out->count() > 0) commandLine.outputPath = Utf8ToGbk(raw.out);
  if (options.title && options.title->count() > 0) commandLine.title = Utf8ToGbk(raw.title);
  if (options.author && options.author->count() > 0) commandLine.author = Utf8ToGbk(raw.author);
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app("Search a web-novel site and save its books. Without a command the window starts.",
               "novelfetch");
  app.fallthrough();
  app.set_version_flag("--version", "novelfetch " NOVELFETCH_VERSION, "Print the version");
  app.footer(
      "Arguments and output are UTF-8. Exit status: 0 done, 1 the job failed (stderr says why), "
      "2 wrong arguments.");
  RawOptions raw;
  Options options = AddCommonOptions(app, raw);
  const auto commands = AddCommands(app, raw, options);

  ParsedCommandLine parsed;
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out;
    std::ostringstream err;
    // A ParseError also carries --help and --version: app.exit writes their text and returns 0,
    // which becomes kExitSuccess with the text meant for stdout; any other status is a usage error
    // whose messages are marked for stderr.
    const int status = app.exit(error, out, err);
    parsed.exitStatus = status == 0 ? kExitSuccess : kExitUsage;
    parsed.output = out.str() + err.str();
    parsed.outputIsError = status != 0;
    return parsed;
  }
  CommandLine commandLine;
  // The site, file host, start page and certificate file in that order, each empty unless given.
  commandLine.hosts = {Given(options.site, raw.site), Given(options.fileHost, raw.fileHost),
                       Given(options.startPage, raw.startPage), Given(options.caFile, raw.caFile)};
  commandLine.configFile = Given(options.config, raw.config);
  commandLine.profileFile = Given(options.profile, raw.profile);
  commandLine.network = raw.network;
  commandLine.demo = raw.demo;
  commandLine.attempts = raw.attempts;
  TakeCommand(commands, raw, options, commandLine);
  parsed.commandLine = commandLine;
  return parsed;
}

// Returns nullopt, with the reason in *error when error is not null, if a file named on the
// command line is not a regular file; otherwise loads the profile from the configuration file,
// then the profile file, and the limits with the command line's overrides.
std::optional<ProgramSettings> SettingsFor(const CommandLine& commandLine, std::string* error) {
  const std::string config = commandLine.configFile.value_or(DefaultSiteConfigFile());
  std::vector<std::string> files{config};
  if (commandLine.profileFile) files.push_back(*commandLine.profileFile);
  // A file named on the command line must be there; the settings folder's may be missing.
  for (size_t i = commandLine.configFile ? 0 : 1; i < files.size(); ++i) {
    std::error_code failure;
    // With an error_code this gives false instead of throwing, so a missing path, a folder and a
    // path that cannot be inspected all fail alike.
    if (!std::filesystem::is_regular_file(NativePath(files[i]), failure)) {
      if (error) *error = "cannot read the file " + GbkToUtf8(files[i]);
      return std::nullopt;
    }
  }
  ProgramSettings settings;
  settings.profile =
      LoadSiteProfile(files, commandLine.hosts, &settings.problems, &settings.warnings);
  // The settings folder's file was read once already: its warning stands once.
  settings.limits = LoadNetworkLimits(settings.warnings.empty() ? config : std::string(),
                                      commandLine.network, &settings.problems);
  return settings;
}
