#pragma once
// The shell's folder browser and its "open" verb for web pages.

#include <string>
#include <string_view>

// Lets the user pick a folder (the program's windows are disabled meanwhile), starting in
// `startFolder` (code page 936; "" or a folder that is not there: the working folder); the
// chosen folder as a code page 936 path without a trailing separator, "" when cancelled.
std::string BrowseForFolder(std::string_view title, std::string_view startFolder = "");

// Opens `address` in the default browser; a bare host or path gets "http://" in front.
// False when nothing was opened (an empty address, or no browser could be started).
bool OpenWebPage(std::string_view address);
