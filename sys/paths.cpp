/*
 * Finds the program's, settings, home, desktop, download and temporary folders on Linux, handing
 * each out as a code page 936 path text made by PathText; NativePath turns such a text back into a
 * native path. The home folder comes from HOME or the password database, and the config folder
 * from XDG_CONFIG_HOME or ~/.config. Desktop and download folders come from the last matching line
 * of user-dirs.dirs, else from a fallback under home. Folder texts end in exactly one separator.
 */
#include "sys/paths.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "sys/bounded_read.h"
#include "text/code_page.h"

namespace {

// user-dirs.dirs is a few lines; anything far larger is not one.
constexpr size_t kUserDirsLimit = 64 * 1024;

bool IsAbsolute(const char* value) { return value && value[0] == '/'; }

// A native folder as a path text ending with exactly one separator.
std::string FolderText(const std::filesystem::path& folder) {
  // Separators are stripped and then one is added back, so "/a/b/" gives "/a/b/" and the root
  // keeps its single "/" because the loop stops at size 1.
  std::string native = folder.lexically_normal().native();
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::string text = PathText(native);
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

std::optional<std::filesystem::path> NativeHome() {
  // HOME counts only when it is absolute; otherwise the effective user's password entry is used.
  if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
  // If the entry's strings do not fit this buffer, getpwuid_r fails and no home is returned.
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> ConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config)) return config;
  if (const auto home = NativeHome()) return *home / ".config";
  return std::nullopt;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The folder a `name="$HOME/..."` line of user-dirs.dirs gives, as the shell would read the
// line; nothing for a value that is not an absolute path or $HOME below.
std::optional<std::filesystem::path> UserDirValue(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    const auto byte = static_cast<unsigned char>(value[i]);
    // Any control byte makes the whole value unusable, so the fallback folder is used instead.
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    unescaped += value[i];
  }
  constexpr std::string_view kHome = "$HOME";
  // "$HOME" must be followed by "/" or end the value, so "$HOMEX" is not expanded. For example,
  // "$HOME/Desktop" with home /home/u gives /home/u/Desktop.
  if (unescaped.starts_with(kHome) &&
      (unescaped.size() == kHome.size() || unescaped[kHome.size()] == '/')) {
    const auto home = NativeHome();
    if (!home) return std::nullopt;
    return std::filesystem::path(home->native() + unescaped.substr(kHome.size()));
  }
  if (unescaped.starts_with('/')) return std::filesystem::path(unescaped);
  return std::nullopt;
}

// The user's `XDG_<name>_DIR`, else `fallback` under the home folder.
std::string UserDir(std::string_view name, std::string_view fallback) {
  std::optional<std::filesystem::path> folder;
  if (const auto config = ConfigHome()) {
    const BoundedRead file = ReadBoundedFile(*config / "user-dirs.dirs", {.limit = kUserDirsLimit});
    std::string_view rest = file.bytes;
    const std::string prefix = "XDG_" + std::string(name) + "_DIR=";
    while (!rest.empty()) {
      // The min turns npos into the size, so a last line without an LF still ends at the end of
      // the bytes.
      const size_t end = std::min(rest.find('\n'), rest.size());
      const std::string_view line = TrimBlanks(rest.substr(0, end));
      // The min keeps the step inside the bytes when the last line has no LF.
      rest.remove_prefix(std::min(end + 1, rest.size()));
      // As when the shell sources the file: the last line that sets the name counts.
      if (line.starts_with(prefix)) folder = UserDirValue(line.substr(prefix.size()));
    }
  }
  if (!folder) {
    const auto home = NativeHome();
    // With no home there is no fallback either, and callers get "".
    if (!home) return "";
    folder = *home / fallback;
  }
  return FolderText(*folder);
}

bool IsDirectory(const std::string& folderText) {
  struct stat status {};
  // An empty text is refused before stat; stat follows links, so a link to a folder counts as a
  // folder.
  return !folderText.empty() && stat(NativePath(folderText).c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode);
}

}  // namespace

std::filesystem::path NativePath(std::string_view pathText) {
  return std::filesystem::path(GbkToUtf8(pathText));
}

std::string PathText(const std::filesystem::path& path) { return Utf8ToGbk(path.native()); }

std::string ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return PathText(program.parent_path());
}

std::string SettingsDirectory() {
  const std::string program = ProgramDirectory();
  // An installed package's folder is not the user's to write; settings then go where the
  // desktop keeps them.
  if (program.empty() || access(NativePath(program).c_str(), W_OK) != 0) {
    const auto config = ConfigHome();
    if (!config) return program;
    const std::filesystem::path folder = *config / "novelfetch";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return PathText(folder);
  }
  return program;
}

std::string SpecialFolder(int folder) {
  if (folder == kFolderDesktop) return UserDir("DESKTOP", "Desktop");
  if (folder == kFolderTemporary) {
    const char* tmpdir = std::getenv("TMPDIR");
    // TMPDIR counts only when it is absolute.
    return FolderText(IsAbsolute(tmpdir) ? tmpdir : "/tmp");
  }
  return "";
}

std::string DownloadFolder() { return UserDir("DOWNLOAD", "Downloads"); }

std::string HomeFolder() {
  const auto home = NativeHome();
  return home ? FolderText(*home) : "";
}

std::string DefaultSaveFolder() {
  // Desktop and download folders are used only when they exist as folders; the home folder is
  // returned unchecked.
  if (std::string desktop = SpecialFolder(kFolderDesktop); IsDirectory(desktop)) return desktop;
  if (std::string download = DownloadFolder(); IsDirectory(download)) return download;
  return HomeFolder();
}
