#include "demo/search_form.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>

#include "demo/percent_decode.h"
#include "text/text_helpers.h"

namespace {

constexpr std::array<std::string_view, 4> kRequiredFields = {"classid", "show", "keyboard",
                                                             "Submit22"};
constexpr std::array<std::string_view, 2> kAlternateFields = {"q", "kind"};

// The form's fields by name; nothing when the body is not name=value pairs joined by "&".
std::optional<std::map<std::string, std::string, std::less<>>> FormFields(std::string_view body) {
  std::map<std::string, std::string, std::less<>> fields;
  for (const std::string& piece : TextSplit(body, "&")) {
    const size_t equals = piece.find('=');
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    std::optional<std::string> value = PercentDecode(piece.substr(equals + 1), true);
    if (!value) return std::nullopt;
    if (!fields.emplace(piece.substr(0, equals), std::move(*value)).second) return std::nullopt;
  }
  return fields;
}

// The form's fields, when the body is ASCII (anything else did not come from a browser's form)
// and holds every one of `required`.
std::optional<std::map<std::string, std::string, std::less<>>> FormWith(
    std::string_view body, std::span<const std::string_view> required) {
  if (std::any_of(body.begin(), body.end(), [](char c) { return IsLeadByte(c); })) {
    return std::nullopt;
  }
  auto fields = FormFields(body);
  if (!fields) return std::nullopt;
  for (std::string_view name : required) {
    if (fields->find(name) == fields->end()) return std::nullopt;
  }
  return fields;
}

}  // namespace

std::optional<std::string> ParseSearchForm(std::string_view body) {
  const auto fields = FormWith(body, kRequiredFields);
  if (!fields) return std::nullopt;
  return fields->find("keyboard")->second;
}

std::optional<std::string> ParseAlternateSearchForm(std::string_view body) {
  const auto fields = FormWith(body, kAlternateFields);
  if (!fields || fields->find("kind")->second != "book") return std::nullopt;
  return fields->find("q")->second;
}
