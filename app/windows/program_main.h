#pragma once
// The program's start and end on the window thread.

#include <vector>

#include "app/windows/main_window.h"
#include "core/site_profile.h"

// Leaves text unshaped where its script allows (QFont::PreferNoShaping), loads Qt's own
// Chinese texts (qtbase_zh_CN, from Qt's translations folder), creates the shared
// state, registers ReleaseGlobals as the shutdown routine, shows MainWindow, sets libcurl up
// on a thread once MainWindow has painted (WebGlobalInit) and runs the message loop until the
// program's last window has gone; returns 0, the exit status. Needs a QApplication.
// `notes` are said in a notice at MainWindow's first activation.
int ProgramMain(const SiteProfile& profile, const std::vector<ProfileProblem>& problems = {});

// The whole run around ProgramMain, as the window layer does it: hands the profile's CA file
// to the web layer, makes the program's folder the working directory, runs
// ProgramMain, asks any worker still running to stop and joins it (a worker that does not
// end within a short grace is left to the end of the process), then runs the shutdown
// routines. Returns ProgramMain's status.
int RunProgram(const SiteProfile& profile, const SettingsNotes& notes = {});

// The windows from main(): reads the font configuration ahead on a thread, creates the
// QApplication (and so needs a display) and runs RunProgram. `problems` (keys that could not
// be used) and `warnings` (settings files that could not be read) are said in a notice once
// MainWindow is up.
int RunWindows(int argc, char** argv, const SiteProfile& profile,
               const std::vector<ProfileProblem>& problems,
               const std::vector<IniProblem>& warnings);
