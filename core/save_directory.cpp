/*
 * Resolves the settings file on each call, so a test override takes effect at once. The stored
 * directory is read and written through the INI helpers under the Catalog section and key.
 */
#include "core/save_directory.h"

#include "sys/ini_file.h"
#include "sys/paths.h"

namespace {

// This is a function-local static, so the override starts empty and is built on first use.
std::string& FileForTests() {
  static std::string file;
  return file;
}

}  // namespace

std::string SaveDirectorySettingsFile() {
  // An empty override means the settings folder.
  if (!FileForTests().empty()) return FileForTests();
  return SettingsDirectory() + std::string(kPathSeparator) + std::string(kSaveDirectoryFileName);
}

std::string StoredSaveDirectory(IniProblem* problem) {
  return ReadIniValue(SaveDirectorySettingsFile(), kSaveDirectorySection, kSaveDirectoryKey,
                      DefaultSaveFolder(), problem);
}

bool StoreSaveDirectory(std::string_view directory, std::string* failure) {
  return WriteIniValue(SaveDirectorySettingsFile(), kSaveDirectorySection, kSaveDirectoryKey,
                       directory, failure);
}

void SetSaveDirectorySettingsFile(std::string file) { FileForTests() = std::move(file); }
