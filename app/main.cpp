// novelfetch: search a web-novel site by keyword and save its books, in a window or, given a
// command, on the terminal.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_output.h"
#include "app/cli/command_line.h"
#include "app/cli/demo_mode.h"
#include "app/windows/program_main.h"
#include "core/site_profile.h"

int main(int argc, char** argv) {
  const ParsedCommandLine parsed =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.commandLine) {
    std::fputs(parsed.output.c_str(), parsed.outputIsError ? stderr : stdout);
    return parsed.exitStatus;
  }
  const CommandLine& commandLine = *parsed.commandLine;
  std::string error;
  std::vector<ProfileProblem> problems;
  std::optional<SiteProfile> profile = ProfileFor(commandLine, &problems, &error);
  if (!profile) {
    std::fprintf(stderr, "novelfetch: %s\n", error.c_str());
    return kExitUsage;
  }
  const bool windows = commandLine.command == Command::kWindows;
  // The window says so in a notice and carries on with the built-in values; a command stops.
  if (!windows && !problems.empty()) {
    for (const ProfileProblem& problem : problems) {
      std::fprintf(stderr, "novelfetch: %s: %s: %s\n", TerminalLine(problem.file).c_str(),
                   problem.key.c_str(), TerminalLine(problem.reason).c_str());
    }
    return kExitUsage;
  }
  DemoModuleSite demo;
  if (commandLine.demo && !UseDemoSite(demo, *profile)) {
    const std::string& why = demo.Error();
    std::fprintf(stderr, "novelfetch: the demo site could not start%s%s\n", why.empty() ? "" : ": ",
                 why.c_str());
    return kExitJobFailed;
  }
  if (windows) return RunWindows(argc, argv, *profile, problems);
  return RunCommand(commandLine, *profile);
}
