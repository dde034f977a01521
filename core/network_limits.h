#pragma once
// How long and how much any transfer may take: section [Network] of novelfetch.ini (or of
// --config's file), and the command line's options over it. Handed to the web layer once at
// start.

#include <optional>
#include <string>
#include <vector>

#include "core/site_profile.h"

inline constexpr std::string_view kNetworkSection = "Network";

struct NetworkLimits {
  int maxBookMB = 1024;   // MaxBookMB: a book larger than this is not saved
  int maxPageMB = 32;     // MaxPageMB: a larger page (search answer, book page) is no answer
  int stallSeconds = 60;  // StallSeconds: fewer than 1,024 bytes in this long ends a transfer
  int pageSeconds = 120;  // PageSeconds: the overall limit of one page request
};

// Values given on the command line; an omitted one leaves the file's.
struct NetworkOverrides {
  std::optional<int> maxBookMB = {};
  std::optional<int> maxPageMB = {};
  std::optional<int> stallSeconds = {};
  std::optional<int> pageSeconds = {};
};

// The largest value any of the four takes.
inline constexpr int kMaxNetworkValue = 1'000'000;

// The defaults, then [Network] of `file` ("" for none), then `overrides`. A value that is not
// a whole number from 1 to kMaxNetworkValue keeps the default and is listed in `problems`; a
// file that cannot be read is listed in `warnings`.
NetworkLimits LoadNetworkLimits(const std::string& file, const NetworkOverrides& overrides,
                                std::vector<ProfileProblem>* problems,
                                std::vector<IniProblem>* warnings = nullptr);

// Hands the limits to the web layer (its other settings stay as they are).
void ApplyNetworkLimits(const NetworkLimits& limits);
