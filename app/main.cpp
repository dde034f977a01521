// novelfetch: search a web-novel site by keyword and save its books, in a window or, given a
// command, on the terminal.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/cli/cli_commands.h"
#include "app/cli/cli_output.h"
#include "app/cli/command_line.h"
#include "app/cli/demo_mode.h"
#include "app/windows/program_main.h"
#include "core/site_profile.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Site-sized buffers (pages up to the page limit, on up to four search workers at once) go
  // back to the system when freed. Under glibc's sliding threshold they would stay in the
  // workers' arenas: a search against a slow 30 MiB page peaked at 208 MiB instead of 152.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
  const ParsedCommandLine parsed =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.commandLine) {
    // The usage errors quote the arguments, which may hold anything.
    std::fputs(InertLines(parsed.output).c_str(), parsed.outputIsError ? stderr : stdout);
    return parsed.exitStatus;
  }
  const CommandLine& commandLine = *parsed.commandLine;
  std::string error;
  std::optional<ProgramSettings> settings = SettingsFor(commandLine, &error);
  if (!settings) {
    std::fprintf(stderr, "novelfetch: %s\n", OneLine(error).c_str());
    return kExitUsage;
  }
  const bool windows = commandLine.command == Command::kWindows;
  // The window says these in a notice and carries on; a command warns, and stops on a key of
  // the profile that cannot be used.
  if (!windows) {
    for (const IniProblem& warning : settings->warnings) {
      std::fprintf(stderr, "novelfetch: warning: %s: %s; the defaults are used\n",
                   TerminalLine(warning.file).c_str(), TerminalLine(warning.reason).c_str());
    }
    for (const ProfileProblem& problem : settings->problems) {
      std::fprintf(stderr, "novelfetch: %s: %s: %s\n", TerminalLine(problem.file).c_str(),
                   TerminalLine(problem.key).c_str(), TerminalLine(problem.reason).c_str());
    }
    if (!settings->problems.empty()) return kExitUsage;
  }
  ApplyNetworkLimits(settings->limits);
  DemoModuleSite demo;
  if (commandLine.demo && !UseDemoSite(demo, settings->profile)) {
    const std::string& why = demo.Error();
    std::fprintf(stderr, "novelfetch: the demo site could not start%s%s\n", why.empty() ? "" : ": ",
                 TerminalLine(why).c_str());
    return kExitJobFailed;
  }
  if (windows) {
    return RunWindows(argc, argv, settings->profile, settings->problems, settings->warnings);
  }
  return RunCommand(commandLine, settings->profile);
}
