#pragma once
// The commands of the command line: the windows' job on the terminal, through the routines
// the windows use (the search attempts and result cutting, both ways of working out a
// download address, the download and safe write).

#include "app/cli/command_line.h"
#include "core/site_profile.h"

// Runs `commandLine`'s command (not the windows) against the site `profile` describes. On
// success prints its result on stdout (UTF-8) and returns kExitSuccess; otherwise prints one
// line saying why on stderr and returns kExitJobFailed. Needs no display and no Qt; every
// search worker has ended or been let go when it returns.
int RunCommand(const CommandLine& commandLine, const SiteProfile& profile);

// Where --dir points when it is not given: the save directory kept in "To configure.ini" in
// the settings folder, else the current folder (with a trailing separator, or "" when its
// name does not fit code page 936, which also means the current folder). A "To configure.ini"
// that is there but cannot be read (a folder, a pipe, a device, over 1 MiB) counts as missing
// and gives one warning line on stderr.
std::string DefaultSaveDirectory();
