#include "app/cli/cli_commands.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/cli/cli_output.h"
#include "app/cli/terminal_progress.h"
#include "core/book_address.h"
#include "core/book_format.h"
#include "core/check_site.h"
#include "core/formatted_save.h"
#include "core/result_rows.h"
#include "core/save_book.h"
#include "core/save_directory.h"
#include "core/save_settings.h"
#include "core/search_loop.h"
#include "sys/ini_file.h"
#include "sys/paths.h"
#include "sys/tick_count.h"
#include "sys/worker.h"
#include "text/regex_object.h"
#include "web/web_settings.h"

namespace {

// The command line has no window to keep going while it waits: a plain wait.
SearchTiming PlainTiming() { return {TickCount, WaitForWorker}; }

// How long the end of a command waits for search workers it has asked to stop.
constexpr std::chrono::milliseconds kWorkerGrace{3000};

// What ResolveDownloadAddress gives when neither page led to a link.
constexpr std::string_view kNoResolvedAddress = "http://";

// A command's outcome, in UTF-8: what to print, or why it failed and the exit status then; and
// lines for stderr that do not make it fail.
struct JobResult {
  std::string output;
  std::string failure;
  std::vector<std::string> warnings = {};
  int failureStatus = kExitJobFailed;
};

JobResult Failed(std::string why) { return {"", std::move(why)}; }

// Set by Ctrl-C while a download runs; the transfer's abort flag.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnInterrupt(int) { g_interrupted.store(true); }

// Ctrl-C stops the download instead of the program, for as long as this lives, so that the
// part file is closed and kept for a resume; the earlier handling comes back afterwards.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    g_interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    installed_ = sigaction(SIGINT, &action, &previous_) == 0;
  }
  ~InterruptCatcher() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

void WriteToStderr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

// A download address (code page 936), or why there is none (UTF-8).
struct AddressResult {
  std::string address;
  std::string failure;
};

struct SearchResult {
  std::vector<ResultRow> rows;
  std::string failure;
  int skipped = 0;  // results whose markup made the pattern run away
};

std::string Quoted(std::string_view text) { return "\"" + TerminalText(text) + "\""; }

std::string Plural(std::uint64_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The windows' search: paced attempts until a page arrives (or `attempts` of them), then the
// page cut into result rows.
SearchResult SearchRows(const SiteProfile& profile, const std::string& keyword, int attempts) {
  SearchPage slot;
  SearchLoop search(slot, profile, PlainTiming(), attempts);
  SearchOutcome outcome = search.Run([&keyword] { return keyword; });
  SearchResult result;
  if (outcome.page.empty()) {
    result.failure = "no answer from " + TerminalText(profile.novelHost) + " after " +
                     Plural(outcome.attempts, "attempt") +
                     (outcome.lastFailure.empty() ? "" : " (" + outcome.lastFailure + ")");
    return result;
  }
  RegexObject regex;
  result.rows = CutResultRows(regex, profile.resultPattern, outcome.page);
  result.skipped = regex.SkippedMatches();
  if (!result.rows.empty()) return result;
  result.failure = "no result for " + Quoted(keyword);
  // The rows that ran away outnumbered the good ones, and the search gave up on the page.
  if (result.skipped > 0) result.failure += ": the page's markup made the pattern run away";
  return result;
}

// The warning for results left out of a search that still gave rows.
std::vector<std::string> SkippedWarnings(const SearchResult& found) {
  if (found.skipped == 0) return {};
  return {Plural(found.skipped, "result") + " skipped: " + (found.skipped == 1 ? "its" : "their") +
          " markup made the pattern run away"};
}

AddressResult ComputeAddress(const SiteProfile& profile, std::string_view name,
                             std::string_view date) {
  RegexObject yearRegex;
  std::string address = ComputedAddress(yearRegex, profile, name, date);
  // The date's search stays in yearRegex: without a year the address would name no file.
  if (yearRegex.SubmatchText(1, 1).empty()) {
    return {"", "no year in the date " + Quoted(date) + " (year-month-day) of " + Quoted(name)};
  }
  return {std::move(address), ""};
}

AddressResult ReadAddress(const SiteProfile& profile, std::string_view pageAddress,
                          std::string_view name) {
  ResolvedAddress resolved = ResolveAddress(profile, pageAddress, name);
  if (resolved.address == kNoResolvedAddress) {
    return {"", "no download address for " + Quoted(name) + " on the pages from " +
                    Quoted(pageAddress) +
                    (resolved.failure.empty() ? "" : " (" + resolved.failure + ")")};
  }
  return {std::move(resolved.address), ""};
}

JobResult PrintAddress(const AddressResult& found) {
  if (!found.failure.empty()) return Failed(found.failure);
  return {TerminalText(found.address) + "\n", ""};
}

std::string SaveFailureText(const SavedBook& saved, std::string_view name) {
  const std::string detail = " (" + TerminalText(saved.detail) + ")";
  const std::string resume = saved.partKept ? "; the same download again resumes it" : "";
  switch (saved.failure) {
    case SaveFailure::kUnusableName:
      return "the book's name " + Quoted(name) + " leaves no usable file name";
    case SaveFailure::kDownload:
    case SaveFailure::kWebPage:
      return "cannot download " + TerminalText(saved.address) + detail + resume;
    case SaveFailure::kWrite:
    case SaveFailure::kFinish:
      return "cannot write " + TerminalText(saved.path) + detail;
    case SaveFailure::kCancelled:
      return "the download of " + TerminalText(saved.address) + " was stopped" + resume;
    case SaveFailure::kNone:
      break;
  }
  return {};
}

std::string NumberList(const std::vector<std::int64_t>& numbers) {
  std::string list = "[";
  for (size_t i = 0; i < numbers.size(); ++i) {
    list += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
  }
  return list + "]";
}

// The saved book as one JSON object: its path, size and format, and the chapters found.
std::string FormatJson(const FormatResult& result) {
  const ChapterReport& chapters = result.chapters;
  return "{\"path\": " + JsonString(TerminalText(result.path)) +
         ", \"bytes\": " + std::to_string(result.bytes) +
         ", \"format\": " + JsonString(BookFormatName(result.format)) +
         ", \"chapters\": {\"count\": " + std::to_string(chapters.count) +
         ", \"missing\": " + NumberList(chapters.missing) +
         ", \"duplicated\": " + NumberList(chapters.duplicated) + "}}\n";
}

// "120 chapters; missing 57; repeated 4"
std::string ChapterLine(const ChapterReport& chapters) {
  std::string line = Plural(chapters.count, "chapter");
  const auto more = [](std::uint64_t total, size_t listed) {
    return total > listed ? " and " + std::to_string(total - listed) + " more" : std::string();
  };
  if (!chapters.missing.empty()) {
    line += "; missing " + NumberRanges(chapters.missing) +
            more(chapters.missingTotal, chapters.missing.size());
  }
  if (!chapters.duplicated.empty()) {
    line += "; repeated " + NumberRanges(chapters.duplicated) +
            more(chapters.duplicatedTotal, chapters.duplicated.size());
  }
  return line + "\n";
}

// The bytes of `input` that were no character, when there were any.
void AddUndecodedWarning(const FormatResult& result, std::string_view input, JobResult* job) {
  if (result.undecodableBytes == 0) return;
  job->warnings.push_back("warning: " + Plural(result.undecodableBytes, "byte") + " of " +
                          TerminalText(input) + " did not decode as " +
                          std::string(BookEncodingName(result.encoding)) +
                          "; each run of them is U+FFFD in the output");
}

// The book saved in the format of --format, or of the settings; `book` names it and tells the
// EPUB what the site said of it. Standard output gets the book's path (or the JSON object with
// the chapters found), the one line scripts read.
BookFacts NamedBook(std::string name) {
  BookFacts book;
  book.title = std::move(name);
  return book;
}

JobResult SaveBook(const CommandLine& commandLine, std::string_view address, BookFacts book) {
  const std::string directory = commandLine.saveDirectory.value_or(DefaultSaveDirectory());
  BookFormatOptions format;
  format.format = commandLine.format.value_or(StoredSaveFormat());
  format.script = commandLine.script.value_or(StoredSaveScript());
  format.book = std::move(book);
  SaveOptions options;
  const InterruptCatcher interrupt;
  options.cancel = &g_interrupted;
  // On a terminal the download shows how it goes; into a pipe or a file nothing is added.
  std::optional<TerminalProgress> line;
  if (isatty(STDERR_FILENO) == 1) {
    line.emplace(WriteToStderr, TickCount);
    options.progress = [&line](const BookProgress& progress) {
      line->Update(progress);
      return true;
    };
  }
  const std::string name = format.book.title;
  const FormattedSave result = DownloadAndSaveFormatted(address, directory, format, options);
  if (line) line->Clear();
  const SavedBook& saved = result.saved;
  if (!saved.Saved()) {
    JobResult failed = Failed(SaveFailureText(saved, name));
    if (saved.failure == SaveFailure::kCancelled) failed.failureStatus = kExitInterrupted;
    return failed;
  }
  JobResult job{
      commandLine.json ? FormatJson(result.formatted) : TerminalText(saved.path) + "\n", "", {}};
  // A book with chapters missing or repeated is said to be so; a whole one saves quietly.
  const ChapterReport& chapters = result.formatted.chapters;
  if (!commandLine.json && (!chapters.missing.empty() || !chapters.duplicated.empty())) {
    std::string line = ChapterLine(chapters);
    line.pop_back();
    job.warnings.push_back("warning: " + TerminalText(saved.path) + ": " + line);
  }
  AddUndecodedWarning(result.formatted, saved.path, &job);
  return job;
}

JobResult Search(const CommandLine& commandLine, const SiteProfile& profile) {
  const SearchResult found = SearchRows(profile, commandLine.arguments[0], commandLine.attempts);
  if (!found.failure.empty()) return Failed(found.failure);
  return {commandLine.json ? ResultJson(found.rows) : ResultLines(found.rows), "",
          SkippedWarnings(found)};
}

JobResult Get(const CommandLine& commandLine, const SiteProfile& profile) {
  const std::string& keyword = commandLine.arguments[0];
  const SearchResult found = SearchRows(profile, keyword, commandLine.attempts);
  if (!found.failure.empty()) return Failed(found.failure);
  const size_t count = found.rows.size();
  if (static_cast<size_t>(commandLine.pick) > count) {
    return Failed("no result " + std::to_string(commandLine.pick) + ": the search for " +
                  Quoted(keyword) + " gave " + Plural(static_cast<int>(count), "result"));
  }
  const ResultRow& row = found.rows[static_cast<size_t>(commandLine.pick) - 1];
  const std::string& name = row[kColumnName];
  const AddressResult address = commandLine.mode == 2
                                    ? ComputeAddress(profile, name, row[kColumnDate])
                                    : ReadAddress(profile, row[kColumnPageAddress], name);
  BookFacts book = NamedBook(name);
  book.author = row[kColumnAuthor];
  book.intro = row[kColumnIntro];
  JobResult result = address.failure.empty() ? SaveBook(commandLine, address.address, book)
                                             : Failed(address.failure);
  std::vector<std::string> skipped = SkippedWarnings(found);
  result.warnings.insert(result.warnings.begin(), skipped.begin(), skipped.end());
  return result;
}

std::string CheckJson(const SiteCheck& check) {
  std::string json = std::string("{\"ok\": ") + (check.ok ? "true" : "false") + ", \"steps\": [";
  for (size_t i = 0; i < check.steps.size(); ++i) {
    const SiteCheckStep& step = check.steps[i];
    json += (i == 0 ? "\n  " : ",\n  ");
    json += "{\"name\": " + JsonString(step.name) + ", \"ok\": " + (step.ok ? "true" : "false") +
            ", \"detail\": " + JsonString(TerminalText(step.detail)) + "}";
  }
  json += "\n]}\n";
  return json;
}

std::string CheckLines(const SiteCheck& check) {
  std::string lines;
  for (const SiteCheckStep& step : check.steps) {
    lines += std::string(step.ok ? "ok    " : "FAIL  ") + step.name + "\t" +
             OneLine(TerminalText(step.detail)) + "\n";
  }
  return lines;
}

JobResult CheckSiteJob(const CommandLine& commandLine, const SiteProfile& profile) {
  const std::string keyword = commandLine.keyword.value_or(profile.probeKeyword);
  const SiteCheck check = CheckSite(profile, keyword, PlainTiming(), commandLine.attempts);
  JobResult result{commandLine.json ? CheckJson(check) : CheckLines(check), ""};
  for (const SiteCheckStep& step : check.steps) {
    if (step.ok) continue;
    result.failure = "the check failed at step " + step.name + ": " + TerminalText(step.detail);
    break;
  }
  return result;
}

// The placeholder host names no site: a search would post to a host that is not there. The
// user is told how to set one, or to try the demo site.
bool NeedsSite(Command command) {
  return command == Command::kSearch || command == Command::kGet || command == Command::kCheckSite;
}

std::string NoSiteAdvice(const CommandLine& commandLine) {
  const std::string config = commandLine.configFile.value_or(DefaultSiteConfigFile());
  return "no novel site is set: put NovelHost=HOST under [Site] in " + TerminalText(config) +
         " (or give --site HOST), or try it on the built-in demo site with novelfetch --demo";
}

// A book's file written in another format, beside it unless --out names the file.
JobResult Convert(const CommandLine& commandLine) {
  const std::string& input = commandLine.arguments[0];
  BookFormatOptions options;
  options.format = commandLine.format.value_or(BookFormat::kUtf8);
  options.script = commandLine.script.value_or(BookScript::kKeep);
  options.book.title = commandLine.title.value_or(BookTitleFromPath(input));
  options.book.author = commandLine.author.value_or("");
  // The same file gives the same EPUB identifier wherever the command runs from.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(NativePath(input), error);
  options.book.address = "file://" + (error ? input : PathText(absolute.lexically_normal()));
  const FormatResult result = ConvertBook(
      input, commandLine.outputPath.value_or(ConvertedBookPath(input, options.format)), options);
  if (!result.Done()) return Failed(result.detail);
  JobResult job{commandLine.json ? FormatJson(result)
                                 : TerminalText(result.path) + "\n" + ChapterLine(result.chapters),
                "",
                {}};
  AddUndecodedWarning(result, input, &job);
  return job;
}

JobResult RunJob(const CommandLine& commandLine, const SiteProfile& profile) {
  const std::vector<std::string>& arguments = commandLine.arguments;
  if (NeedsSite(commandLine.command) && profile.novelHost == kDefaultNovelHost) {
    return Failed(NoSiteAdvice(commandLine));
  }
  switch (commandLine.command) {
    case Command::kSearch:
      return Search(commandLine, profile);
    case Command::kAddress:
      return PrintAddress(ComputeAddress(profile, arguments[0], arguments[1]));
    case Command::kResolve:
      return PrintAddress(ReadAddress(profile, arguments[0], arguments[1]));
    case Command::kDownload:
      return SaveBook(commandLine, arguments[0], NamedBook(arguments[1]));
    case Command::kGet:
      return Get(commandLine, profile);
    case Command::kCheckSite:
      return CheckSiteJob(commandLine, profile);
    case Command::kConvert:
      return Convert(commandLine);
    case Command::kWindows:
      break;
  }
  return Failed("no command to run");
}

// The job with running out of memory as its failure: a site's data past what the machine
// can hold ends the command with a reason, never with an uncaught std::bad_alloc.
JobResult RunJobBounded(const CommandLine& commandLine, const SiteProfile& profile) {
  try {
    return RunJob(commandLine, profile);
  } catch (const std::bad_alloc&) {
    return Failed("out of memory: the site's data did not fit");
  }
}

}  // namespace

int RunCommand(const CommandLine& commandLine, const SiteProfile& profile) {
  WebGlobalInit();
  ApplySiteProfile(profile);
  const JobResult result = RunJobBounded(commandLine, profile);
  StopAllWorkers(kWorkerGrace);
  for (const std::string& warning : result.warnings) {
    std::fprintf(stderr, "novelfetch: %s\n", OneLine(warning).c_str());
  }
  // A check prints its steps whether or not they all held.
  if (!result.failure.empty() && result.output.empty()) {
    std::fprintf(stderr, "novelfetch: %s\n", OneLine(result.failure).c_str());
    return result.failureStatus;
  }
  std::fwrite(result.output.data(), 1, result.output.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fputs("novelfetch: cannot write the output\n", stderr);
    return kExitJobFailed;
  }
  if (!result.failure.empty()) {
    std::fprintf(stderr, "novelfetch: %s\n", OneLine(result.failure).c_str());
    return kExitJobFailed;
  }
  return kExitSuccess;
}

std::string DefaultSaveDirectory() {
  // Not StoredSaveDirectory(): without a saved folder the terminal's default is the current
  // folder, not the desktop.
  IniProblem problem;
  const std::string saved = ReadIniValue(SaveDirectorySettingsFile(), kSaveDirectorySection,
                                         kSaveDirectoryKey, "", &problem);
  if (!problem.reason.empty()) {
    std::fprintf(stderr, "novelfetch: warning: %s: %s; the current folder is used\n",
                 TerminalLine(problem.file).c_str(), TerminalLine(problem.reason).c_str());
  }
  if (!saved.empty()) {
    // The windows run in the program's folder, so a relative folder is taken from there.
    if (NativePath(saved).is_relative()) {
      return ProgramDirectory() + std::string(kPathSeparator) + saved;
    }
    return saved;
  }
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error) / "";
  const std::string text = PathText(current);
  // "" is the current folder too, and stays right when its name does not fit code page 936.
  if (error || NativePath(text) != current) return "";
  return text;
}
