#include "app/cli/cli_commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/cli/cli_output.h"
#include "core/book_address.h"
#include "core/book_format.h"
#include "core/check_site.h"
#include "core/result_rows.h"
#include "core/save_book.h"
#include "core/save_directory.h"
#include "core/search_loop.h"
#include "sys/ini_file.h"
#include "sys/paths.h"
#include "sys/tick_count.h"
#include "sys/worker.h"
#include "text/regex_object.h"
#include "web/web_settings.h"

namespace {

// The command line waits for a worker without windows to keep going.
// TODO(integrator): WaitForWorker once the platform layer has it.
int PlainWait(const WorkerHandle& worker, int limitMs) {
  const std::int64_t deadline = TickCount() + limitMs;
  while (TickCount() < deadline) {
    if (worker && worker->Finished()) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 258;
}

SearchTiming PlainTiming() { return {TickCount, PlainWait}; }

// How long the end of a command waits for search workers it has asked to stop.
constexpr std::chrono::milliseconds kWorkerGrace{3000};

// What ResolveDownloadAddress gives when neither page led to a link.
constexpr std::string_view kNoResolvedAddress = "http://";

// A command's outcome, in UTF-8: what to print, or why it failed; a warning goes to stderr
// whether or not the job failed.
struct JobResult {
  std::string output;
  std::string failure;
  std::string warning;
};

JobResult Failed(std::string why) { return {"", std::move(why), ""}; }

// A download address (code page 936), or why there is none (UTF-8).
struct AddressResult {
  std::string address;
  std::string failure;
};

struct SearchResult {
  std::vector<ResultRow> rows;
  std::string failure;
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
  if (result.rows.empty()) result.failure = "no result for " + Quoted(keyword);
  return result;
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
  std::string address = ResolveDownloadAddress(profile, pageAddress, name);
  if (address == kNoResolvedAddress) {
    return {"", "no download address for " + Quoted(name) + " on the pages from " +
                    Quoted(pageAddress)};
  }
  return {std::move(address), ""};
}

JobResult PrintAddress(const AddressResult& found) {
  if (!found.failure.empty()) return Failed(found.failure);
  return {TerminalText(found.address) + "\n", "", ""};
}

std::string SaveFailureText(const SavedBook& saved, std::string_view name) {
  const std::string detail = " (" + TerminalText(saved.detail) + ")";
  switch (saved.failure) {
    case SaveFailure::kUnusableName:
      return "the book's name " + Quoted(name) + " leaves no usable file name";
    case SaveFailure::kDownload:
      return "cannot download " + TerminalText(saved.address) + detail;
    case SaveFailure::kWrite:
      return "cannot write " + TerminalText(saved.path) + detail;
    case SaveFailure::kNone:
      break;
  }
  return {};
}

JobResult SaveBook(const CommandLine& commandLine, std::string_view address,
                   std::string_view name) {
  const std::string directory = commandLine.saveDirectory.value_or(DefaultSaveDirectory());
  const SavedBook saved = DownloadAndSaveBook(address, directory, name);
  if (!saved.Saved()) return Failed(SaveFailureText(saved, name));
  return {TerminalText(saved.path) + "\n", "", ""};
}

JobResult Search(const CommandLine& commandLine, const SiteProfile& profile) {
  const SearchResult found = SearchRows(profile, commandLine.arguments[0], commandLine.attempts);
  if (!found.failure.empty()) return Failed(found.failure);
  return {commandLine.json ? ResultJson(found.rows) : ResultLines(found.rows), "", ""};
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
  if (!address.failure.empty()) return Failed(address.failure);
  return SaveBook(commandLine, address.address, name);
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
  JobResult result{commandLine.json ? CheckJson(check) : CheckLines(check), "", ""};
  for (const SiteCheckStep& step : check.steps) {
    if (step.ok) continue;
    result.failure = "the check failed at step " + step.name + ": " + TerminalText(step.detail);
    break;
  }
  return result;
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
                "", ""};
  if (result.undecodableBytes > 0) {
    job.warning = Plural(result.undecodableBytes, "byte") + " of " + TerminalText(input) +
                  " did not decode as " + std::string(BookEncodingName(result.encoding)) +
                  "; each run of them is U+FFFD in the output";
  }
  return job;
}

JobResult RunJob(const CommandLine& commandLine, const SiteProfile& profile) {
  const std::vector<std::string>& arguments = commandLine.arguments;
  switch (commandLine.command) {
    case Command::kSearch:
      return Search(commandLine, profile);
    case Command::kAddress:
      return PrintAddress(ComputeAddress(profile, arguments[0], arguments[1]));
    case Command::kResolve:
      return PrintAddress(ReadAddress(profile, arguments[0], arguments[1]));
    case Command::kDownload:
      return SaveBook(commandLine, arguments[0], arguments[1]);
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

}  // namespace

int RunCommand(const CommandLine& commandLine, const SiteProfile& profile) {
  WebGlobalInit();
  ApplySiteProfile(profile);
  const JobResult result = RunJob(commandLine, profile);
  StopAllWorkers(kWorkerGrace);
  if (!result.warning.empty()) {
    std::fprintf(stderr, "novelfetch: warning: %s\n", OneLine(result.warning).c_str());
  }
  // A check prints its steps whether or not they all held.
  if (!result.failure.empty() && result.output.empty()) {
    std::fprintf(stderr, "novelfetch: %s\n", OneLine(result.failure).c_str());
    return kExitJobFailed;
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
  const std::string saved =
      ReadIniValue(SaveDirectorySettingsFile(), kSaveDirectorySection, kSaveDirectoryKey, "");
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
