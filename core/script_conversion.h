#pragma once
// Simplified or traditional characters on request, through OpenCC's own conversion tables
// (its t2s.json and s2t.json, from the folder its data package installs).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class BookScript { kKeep, kSimplified, kTraditional };

// "keep", "simplified", "traditional" and back; nothing for any other name.
std::optional<BookScript> ParseBookScript(std::string_view name);
std::string_view BookScriptName(BookScript script);

// Converts UTF-8 text to the chosen script, piece by piece. Cut the text between lines: a
// phrase split between two pieces is converted character by character.
class ScriptConverter {
 public:
  explicit ScriptConverter(BookScript script);
  ~ScriptConverter();
  ScriptConverter(const ScriptConverter&) = delete;
  ScriptConverter& operator=(const ScriptConverter&) = delete;

  // False when the tables could not be loaded; Failure() then says why. kKeep always loads.
  bool Ready() const { return script_ == BookScript::kKeep || handle_ != nullptr; }
  const std::string& Failure() const { return failure_; }

  // Appends `utf8` in the chosen script to `out` (unchanged for kKeep); false, with `out` as
  // it was and Failure() saying why, when OpenCC fails.
  bool Convert(std::string_view utf8, std::string& out);

 private:
  struct Handle;
  BookScript script_;
  std::unique_ptr<Handle> handle_;
  std::string failure_;
};
