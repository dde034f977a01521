/*
 * Reads the four [Network] values from an optional ini file, lets command-line overrides replace
 * them, and turns the result into byte and millisecond settings for the web layer. kKeys pairs
 * each ini key with member pointers into both NetworkLimits and NetworkOverrides, so one loop
 * handles all four.
 */
#include "core/network_limits.h"

#include <charconv>

#include "web/web_settings.h"

namespace {

struct Key {
  std::string_view name;
  int NetworkLimits::*value;
  std::optional<int> NetworkOverrides::*given;
};

constexpr Key kKeys[] = {
    {"MaxBookMB", &NetworkLimits::maxBookMB, &NetworkOverrides::maxBookMB},
    {"MaxPageMB", &NetworkLimits::maxPageMB, &NetworkOverrides::maxPageMB},
    {"StallSeconds", &NetworkLimits::stallSeconds, &NetworkOverrides::stallSeconds},
    {"PageSeconds", &NetworkLimits::pageSeconds, &NetworkOverrides::pageSeconds},
};

// from_chars must consume the whole text, so "12 " or "12MB" is refused, as are a leading blank or
// plus sign. Zero and anything above kMaxNetworkValue are refused as well.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kMaxNetworkValue) return std::nullopt;
  return value;
}

}  // namespace

NetworkLimits LoadNetworkLimits(const std::string& file, const NetworkOverrides& overrides,
                                std::vector<ProfileProblem>* problems,
                                std::vector<IniProblem>* warnings) {
  NetworkLimits limits;
  IniProblem problem;
  const std::optional<IniText> ini =
      file.empty() ? std::nullopt : ReadIniFile(file, IniAccess::kOwnFolder, &problem);
  if (!ini && !problem.reason.empty() && warnings) warnings->push_back(problem);
  for (const Key& key : kKeys) {
    if (ini) {
      // A newline-plus-NUL default tells a missing key from an empty one. A present but empty
      // value still goes to WholeNumber and is reported.
      static constexpr std::string_view kMissing{"\n\0", 2};
      const std::string text = IniValue(*ini, kNetworkSection, key.name, kMissing);
      if (text != kMissing) {
        if (const std::optional<int> value = WholeNumber(text)) {
          limits.*key.value = *value;
        } else if (problems) {
          problems->push_back({file, std::string(key.name),
                               "not a whole number from 1 to " + std::to_string(kMaxNetworkValue)});
        }
      }
    }
    // Overrides are applied after the file, even over a rejected value, and are taken as given.
    if (const std::optional<int>& given = overrides.*key.given) limits.*key.value = *given;
  }
  return limits;
}

void ApplyNetworkLimits(const NetworkLimits& limits) {
  WebSettings settings = CurrentWebSettings();
  // Widened before multiplying: 1,000,000 MiB in bytes overflows int, while 1,000,000 seconds is
  // 10^9 milliseconds.
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  settings.maxBookBytes = static_cast<std::uint64_t>(limits.maxBookMB) * kMiB;
  settings.maxPageBytes = static_cast<std::uint64_t>(limits.maxPageMB) * kMiB;
  settings.stallWindowMs = static_cast<long>(limits.stallSeconds) * 1000;
  settings.pageTimeoutMs = static_cast<long>(limits.pageSeconds) * 1000;
  SetWebSettings(settings);
}
