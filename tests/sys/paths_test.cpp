/*
 * Checks the folder lookups without Qt. ScopedEnv swaps HOME, XDG_CONFIG_HOME or TMPDIR for one
 * test and puts it back, and FakeHome points HOME and the configuration folder into a TestFolder
 * so user-dirs.dirs files can be written there. Parameterised UserDirs cases give the file bytes
 * and the expected desktop and download folders, with "~" standing for the fake home. Further
 * tests cover unreadable or oversized files, the HOME fallback to the password entry, the choice
 * of save folder, TMPDIR handling, and the program-folder, path-text and tick-count helpers.
 */
#include "sys/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/tick_count.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Sets (or with nullopt removes) an environment variable for one test, then puts it back.
class ScopedEnv {
 public:
  // nullopt removes the variable; the old value is captured first, and copying is deleted so only
  // one destructor restores it.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fake home with its own configuration folder.
class FakeHome : public ::testing::Test {
 protected:
  std::string Home() const { return home_.Native().native(); }
  fs::path Config() const { return home_.Native() / "cfg"; }
  void WriteUserDirs(std::string_view bytes) const {
    fs::create_directories(Config());
    home_.Write("cfg/user-dirs.dirs", bytes);
  }

  TestFolder home_;
  // homeEnv_ and configEnv_ read home_'s path, so they must stay declared after home_ to be
  // initialized after it.
  ScopedEnv homeEnv_{"HOME", home_.Native().native()};
  ScopedEnv configEnv_{"XDG_CONFIG_HOME", (home_.Native() / "cfg").native()};
};

// Builds the expected fallback the way the lookup is expected to: the password entry's home folder
// with one trailing '/', or "" when there is no entry.
std::string PasswdHome() {
  const passwd* entry = getpwuid(geteuid());
  std::string home = entry && entry->pw_dir ? entry->pw_dir : "";
  if (!home.empty() && home.back() != '/') home += '/';
  return home;
}

struct UserDirsCase {
  const char* name;
  std::string file;      // the user-dirs.dirs bytes; "" for no file
  std::string desktop;   // expected, "~" standing for the fake home
  std::string download;  // expected, likewise
};

void PrintTo(const UserDirsCase& c, std::ostream* out) { *out << c.name; }

class UserDirs : public FakeHome, public ::testing::WithParamInterface<UserDirsCase> {
 protected:
  // A leading "~" becomes the fake home, e.g. "~/Desktop/" becomes Home() + "/Desktop/".
  std::string Expand(const std::string& expected) const {
    return expected.starts_with("~") ? Home() + expected.substr(1) : expected;
  }
};

TEST_P(UserDirs, GiveTheDesktopAndDownloadFolders) {
  const UserDirsCase& c = GetParam();
  if (!c.file.empty()) WriteUserDirs(c.file);
  EXPECT_EQ(SpecialFolder(kFolderDesktop), Expand(c.desktop));
  EXPECT_EQ(DownloadFolder(), Expand(c.download));
}

// The cases fix these rules. Only a leading $HOME is expanded, so $HOMEX is rejected. Relative
// paths, control characters and binary junk fall back to the defaults. The variable name must
// match exactly. The last assignment wins. Quotes are optional, and a backslash escapes a quote.
// Blanks, comments and CRLF are tolerated. Every result ends in '/'.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirs,
    ::testing::Values(
        UserDirsCase{"no_file", "", "~/Desktop/", "~/Downloads/"},
        UserDirsCase{"home_relative",
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n",
                     "~/Schreibtisch/", "~/dl/"},
        UserDirsCase{"utf8_name_as_a_path_text",
                     "XDG_DESKTOP_DIR=\"$HOME/\xE6\xA1\x8C\xE9\x9D\xA2\"\n", "~/桌面/",
                     "~/Downloads/"},
        UserDirsCase{"absolute", "XDG_DOWNLOAD_DIR=\"/srv/books/\"\n", "~/Desktop/", "/srv/books/"},
        UserDirsCase{"home_itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "~/", "~/Downloads/"},
        UserDirsCase{"comments_blanks_and_crlf",
                     "# comment\r\n\r\n  XDG_DESKTOP_DIR=\"$HOME/D\"  \r\n", "~/D/",
                     "~/Downloads/"},
        UserDirsCase{"last_line_wins", "XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n",
                     "~/b/", "~/Downloads/"},
        UserDirsCase{"unquoted", "XDG_DESKTOP_DIR=$HOME/u\n", "~/u/", "~/Downloads/"},
        UserDirsCase{"escaped_quote", "XDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n", "~/a\"b/",
                     "~/Downloads/"},
        UserDirsCase{"relative_ignored", "XDG_DESKTOP_DIR=\"Desktop2\"\n", "~/Desktop/",
                     "~/Downloads/"},
        UserDirsCase{"other_variable_ignored", "XDG_DESKTOP_DIR=\"$HOMEX/a\"\n", "~/Desktop/",
                     "~/Downloads/"},
        UserDirsCase{"control_character_ignored", "XDG_DESKTOP_DIR=\"$HOME/a\x1b[2Jb\"\n",
                     "~/Desktop/", "~/Downloads/"},
        UserDirsCase{"prefix_of_another_name", "XDG_DESKTOP_DIRS=\"/x\"\n", "~/Desktop/",
                     "~/Downloads/"},
        UserDirsCase{"binary_junk", std::string("\0\xff\n=\"\n", 6), "~/Desktop/", "~/Downloads/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeHome, UserDirsThatIsNoRegularFileGivesTheDefaults) {
  fs::create_directories(Config());
  // A FIFO and then a folder at the file's name must both give the defaults, the FIFO without
  // blocking the lookup.
  ASSERT_EQ(mkfifo((Config() / "user-dirs.dirs").c_str(), 0600), 0);  // would block a plain read
  EXPECT_EQ(SpecialFolder(kFolderDesktop), Home() + "/Desktop/");
  fs::remove(Config() / "user-dirs.dirs");
  fs::create_directory(Config() / "user-dirs.dirs");
  EXPECT_EQ(DownloadFolder(), Home() + "/Downloads/");
}

TEST_F(FakeHome, OversizedUserDirsGivesTheDefaults) {
  // The file's first line is valid, yet the whole file is ignored once it reaches 70 KiB.
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/big\"\n" + std::string(70 * 1024, '#'));
  EXPECT_EQ(SpecialFolder(kFolderDesktop), Home() + "/Desktop/");
}

// A relative XDG_CONFIG_HOME is ignored, and $HOME/.config is searched instead.
TEST_F(FakeHome, RelativeConfigHomeFallsBackToDotConfig) {
  fs::create_directories(home_.Native() / ".config");
  home_.Write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/dot\"\n");
  const ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
  EXPECT_EQ(SpecialFolder(kFolderDesktop), Home() + "/dot/");
}

TEST_F(FakeHome, HomeFolderIsHomeWithOneSeparator) {
  EXPECT_EQ(HomeFolder(), Home() + "/");
  // A HOME ending in "//" still gives exactly one trailing separator.
  const ScopedEnv trailing("HOME", Home() + "//");
  EXPECT_EQ(HomeFolder(), Home() + "/");
}

// HOME unset, relative or empty all fall back to the password entry's folder.
TEST(HomeFolder, WithoutAnAbsoluteHomeComesFromThePasswordEntry) {
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(), std::optional<std::string>("relative/home"),
        std::optional<std::string>("")}) {
    const ScopedEnv env("HOME", home);
    EXPECT_EQ(HomeFolder(), PasswdHome()) << home.value_or("(unset)");
  }
}

// Traced: neither desk nor down exists, so the home folder is chosen. A plain file named desk does
// not count, so it is still home. Once down exists as a folder, down is chosen. Once desk is also
// a folder, desk wins because it is checked first.
TEST_F(FakeHome, DefaultSaveFolderTakesTheFirstFolderThatExists) {
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/desk\"\nXDG_DOWNLOAD_DIR=\"$HOME/down\"\n");
  EXPECT_EQ(DefaultSaveFolder(), Home() + "/");
  home_.Write("desk", "a file, not a folder");
  EXPECT_EQ(DefaultSaveFolder(), Home() + "/");
  fs::create_directory(home_.Native() / "down");
  EXPECT_EQ(DefaultSaveFolder(), Home() + "/down/");
  fs::remove(home_.Native() / "desk");
  fs::create_directory(home_.Native() / "desk");
  EXPECT_EQ(DefaultSaveFolder(), Home() + "/desk/");
}

TEST(SpecialFolder, TemporaryFilesFolderIsAnAbsoluteTmpdirElseTmp) {
  struct Case {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  // Absolute values are normalized, so "/var//tmp/./" becomes "/var/tmp/"; relative, empty or
  // unset all give "/tmp/".
  for (const Case& c : {Case{"/var/tmp", "/var/tmp/"}, Case{"/var/tmp/", "/var/tmp/"},
                        Case{"/var//tmp/./", "/var/tmp/"}, Case{"relative", "/tmp/"},
                        Case{"", "/tmp/"}, Case{std::nullopt, "/tmp/"}}) {
    const ScopedEnv env("TMPDIR", c.tmpdir);
    EXPECT_EQ(SpecialFolder(kFolderTemporary), c.expected) << c.tmpdir.value_or("(unset)");
  }
}

TEST(SpecialFolder, OtherNumbersGiveNothing) {
  // 0 and 5 are not recognized folder numbers and give an empty string.
  EXPECT_EQ(SpecialFolder(0), "");
  EXPECT_EQ(SpecialFolder(5), "");
}

TEST(ProgramDirectory, IsTheFolderOfTheProgramWithoutTrailingSeparator) {
  // Expected value taken from /proc/self/exe; unlike the other folders, ProgramDirectory has no
  // trailing '/'.
  const fs::path program = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramDirectory(), program.parent_path().string());
  EXPECT_NE(ProgramDirectory().back(), '/');
}

TEST(NativePath, IsUtf8OnLinuxAndComesBack) {
  const std::string text = "/tmp/小说/a.txt";
  // On Linux the native form holds the same UTF-8 bytes as the text, and PathText maps it back
  // unchanged.
  EXPECT_EQ(NativePath(text).native(), "/tmp/\xE5\xB0\x8F\xE8\xAF\xB4/a.txt");
  EXPECT_EQ(PathText(NativePath(text)), text);
}

TEST(TickCount, NeverGoesBack) {
  // Two consecutive calls; the second must not be smaller than the first.
  const auto first = TickCount();
  EXPECT_GE(TickCount(), first);
}

}  // namespace
