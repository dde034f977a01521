/*
 * Maps script settings to and from their names and converts UTF-8 text with OpenCC. The
 * constructor opens a handle for the chosen direction, or records why it could not. Convert
 * appends to `out`, copying the text unchanged for kKeep.
 */
#include "core/script_conversion.h"

#include <cstring>
#include <opencc/opencc.h>

namespace {

// opencc_open reports failure with (opencc_t)-1; the constructor also checks for null.
const opencc_t kNoHandle = reinterpret_cast<opencc_t>(-1);

// The converted text is freed through OpenCC's own free function.
struct ConvertedFree {
  void operator()(char* text) const { opencc_convert_utf8_free(text); }
};

std::string OpenCcError(std::string_view what) {
  const char* error = opencc_error();
  return std::string(what) + (error && *error ? std::string(": ") + error : std::string());
}

}  // namespace

// Handle is not copyable, so each opened handle is closed once, when the converter is destroyed.
struct ScriptConverter::Handle {
  explicit Handle(opencc_t opened) : opencc(opened) {}
  ~Handle() { opencc_close(opencc); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  opencc_t opencc;
};

std::optional<BookScript> ParseBookScript(std::string_view name) {
  if (name == "keep") return BookScript::kKeep;
  if (name == "simplified") return BookScript::kSimplified;
  if (name == "traditional") return BookScript::kTraditional;
  return std::nullopt;
}

std::string_view BookScriptName(BookScript script) {
  switch (script) {
    case BookScript::kSimplified:
      return "simplified";
    case BookScript::kTraditional:
      return "traditional";
    case BookScript::kKeep:
      break;
  }
  return "keep";
}

ScriptConverter::ScriptConverter(BookScript script) : script_(script) {
  if (script == BookScript::kKeep) return;
  // kSimplified opens the traditional-to-simplified config, and kTraditional the reverse.
  const char* config = script == BookScript::kSimplified ? OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP
                                                         : OPENCC_DEFAULT_CONFIG_SIMP_TO_TRAD;
  const opencc_t opened = opencc_open(config);
  if (opened == kNoHandle || opened == nullptr) {
    failure_ = OpenCcError(std::string("cannot load OpenCC's ") + config);
    return;
  }
  handle_ = std::make_unique<Handle>(opened);
}

ScriptConverter::~ScriptConverter() = default;

bool ScriptConverter::Convert(std::string_view utf8, std::string& out) {
  if (script_ == BookScript::kKeep) {
    out.append(utf8);
    return true;
  }
  // A failed open leaves no handle, and failure_ already holds the reason.
  if (!handle_) return false;
  // `at` is remembered so that a failure can restore `out` to its size on entry.
  const std::size_t at = out.size();
  // OpenCC reads its input as a C string: zero bytes are passed around it.
  while (!utf8.empty()) {
    // For "ab\0cd", "ab" is converted, a zero byte is appended, then "cd" is converted. Empty runs
    // are skipped, for example at a leading zero byte.
    const std::size_t zero = utf8.find('\0');
    const std::string_view run = utf8.substr(0, zero);
    if (!run.empty()) {
      const std::unique_ptr<char, ConvertedFree> converted(
          opencc_convert_utf8(handle_->opencc, run.data(), run.size()));
      if (!converted) {
        out.resize(at);
        failure_ = OpenCcError("OpenCC could not convert the text");
        return false;
      }
      out.append(converted.get());
    }
    if (zero == std::string_view::npos) break;
    out.push_back('\0');
    utf8.remove_prefix(zero + 1);
  }
  return true;
}
