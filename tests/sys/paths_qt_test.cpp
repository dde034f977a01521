// The folders found without Qt agree with the ones Qt's own lookup finds.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "sys/paths.h"
#include "tests/support/test_folder.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // had_ is recorded separately because qgetenv gives an empty array both for an unset variable
  // and for one set to "", and the destructor must restore the right one.
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Qt's paths have no trailing separator while SpecialFolder's results end in '/', so one is
// appended before comparing.
std::string QtFolder(const QString& path) { return path.toStdString() + "/"; }

// XDG_CONFIG_HOME points into the fake home, so neither lookup reads the real user's
// configuration. Agreement is checked first with no user-dirs file, then with one.
TEST(SpecialFolder, DesktopAgreesWithQt) {
  TestFolder home;
  const ScopedEnv homeEnv("HOME", QByteArray::fromStdString(home.Native().native()));
  const ScopedEnv configEnv("XDG_CONFIG_HOME",
                            QByteArray::fromStdString((home.Native() / "config").native()));
  EXPECT_EQ(SpecialFolder(kFolderDesktop),
            QtFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
  std::filesystem::create_directory(home.Native() / "config");
  home.Write("config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/Unten\"\n");
  EXPECT_EQ(SpecialFolder(kFolderDesktop),
            QtFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
  EXPECT_EQ(DownloadFolder(),
            QtFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
}

// TMPDIR is set both with and without a trailing '/'.
TEST(SpecialFolder, TemporaryFilesFolderAgreesWithQt) {
  for (const char* tmpdir : {"/var/tmp", "/var/tmp/"}) {
    const ScopedEnv env("TMPDIR", tmpdir);
    EXPECT_EQ(SpecialFolder(kFolderTemporary), QtFolder(QDir::tempPath())) << tmpdir;
  }
}

}  // namespace
