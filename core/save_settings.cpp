/*
 * Reads and writes the save format and the script as named values in the Save section of the save
 * directory's settings file. An unreadable value falls back to a default.
 */
#include "core/save_settings.h"

#include "core/save_directory.h"
#include "sys/ini_file.h"
#include "text/text_helpers.h"

namespace {

// The value is lowercased so that names in any ASCII letter case parse. A missing key gives "",
// which matches no name and so takes the default.
std::string StoredValue(std::string_view key) {
  return TextLower(ReadIniValue(SaveDirectorySettingsFile(), kSaveSection, key, ""));
}

}  // namespace

BookFormat StoredSaveFormat() {
  return ParseBookFormat(StoredValue(kSaveFormatKey)).value_or(BookFormat::kAsServed);
}

bool StoreSaveFormat(BookFormat format, std::string* failure) {
  return WriteIniValue(SaveDirectorySettingsFile(), kSaveSection, kSaveFormatKey,
                       BookFormatName(format), failure);
}

BookScript StoredSaveScript() {
  return ParseBookScript(StoredValue(kSaveScriptKey)).value_or(BookScript::kKeep);
}

bool StoreSaveScript(BookScript script, std::string* failure) {
  return WriteIniValue(SaveDirectorySettingsFile(), kSaveSection, kSaveScriptKey,
                       BookScriptName(script), failure);
}
