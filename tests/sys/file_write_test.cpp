/*
 * Tests WriteWholeFile on real folders: exact bytes, replacing an old file, empty content, names,
 * links and file mode. Each test makes its own TestFolder, so a folder's whole listing can be
 * compared and any leftover temporary file shows up. Parameterised suites drive failing targets
 * through both the string-message overload and the FileWriteError overload. FileFailureOf and
 * FileFailureWords are checked as the maps from errno to kind and from kind to words. The
 * permission and full-disk tests adapt to the environment: one forks a child that changes user
 * when running as root, and the other skips unless a tmpfs can be mounted.
 */
#include "sys/file_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(WriteWholeFile, CreatesAFileWithExactlyTheBytes) {
  TestFolder folder;
  // Holds an embedded NUL, a CR LF and a high byte. It is built with an explicit length of 6 so
  // the NUL does not cut it short. The failure text starts non-empty to show that a success clears
  // it.
  const std::string bytes("a\0b\r\n\xff", 6);
  std::string failure = "stale";
  ASSERT_TRUE(WriteWholeFile(folder.Text() + "book.txt", bytes, &failure));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "book.txt"), bytes);
  EXPECT_EQ(failure, "");
  // Only book.txt may remain, so no temporary file was left beside it.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"book.txt"});
}

TEST(WriteWholeFile, ReplacesAnExistingFile) {
  TestFolder folder;
  // The old text is longer than "new", so a write that failed to truncate would leave the old tail
  // behind.
  folder.Write("book.txt", "an older and longer text");
  ASSERT_TRUE(WriteWholeFile(folder.Text() + "book.txt", Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "book.txt"), "new");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"book.txt"});
}

TEST(WriteWholeFile, WritesAnEmptyFile) {
  TestFolder folder;
  folder.Write("book.txt", "old");
  // Empty content must still truncate the existing file to zero bytes, not skip the write.
  ASSERT_TRUE(WriteWholeFile(folder.Text() + "book.txt", Bytes{}));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "book.txt"), "");
}

TEST(WriteWholeFile, NamesTheFileInUtf8OnDisk) {
  TestFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder.Text() + "小说.txt", std::string("x")));
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"\xE5\xB0\x8F\xE8\xAF\xB4.txt"});
}

// Each case leaves a file that must survive the failed write untouched, and nothing else.
struct FailureCase {
  const char* name;
  std::string target;  // relative to the test folder
};

// Makes gtest print a case by its name rather than by its raw fields.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class WriteWholeFileFailure : public ::testing::TestWithParam<FailureCase> {};

// Creates "plain" and an empty "folder" first. Afterwards the listing must be exactly those two
// and "folder" must still be empty. That catches a stray temporary file in either place.
TEST_P(WriteWholeFileFailure, KeepsTheOldFileAndLeavesNoTemporaryFile) {
  TestFolder folder;
  folder.Write("plain", "old");
  std::filesystem::create_directory(folder.Native() / "folder");
  std::string failure;
  // For empty_name, the target is just the folder text ending in "/".
  EXPECT_FALSE(WriteWholeFile(folder.Text() + GetParam().target, std::string("new"), &failure));
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(TestFolder::Read(folder.Native() / "plain"), "old");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Native() / "folder"));
}

// Tests run as root, which ignores read-only permissions: a folder that cannot be written
// is made by putting a regular file where a folder of the path should be.
INSTANTIATE_TEST_SUITE_P(Cases, WriteWholeFileFailure,
                         ::testing::Values(FailureCase{"missing_folder", "none/book.txt"},
                                           FailureCase{"file_in_place_of_folder", "plain/book.txt"},
                                           FailureCase{"target_is_a_folder", "folder"},
                                           FailureCase{"empty_name", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty path fails with the same words FileFailureWords gives for kOther.
TEST(WriteWholeFile, FailsOnAnEmptyPath) {
  std::string failure;
  EXPECT_FALSE(WriteWholeFile("", std::string("x"), &failure));
  EXPECT_EQ(failure, "the file could not be written");
}

// The link must be replaced by a regular file, and its former target must still read "keep". That
// shows the write never went through the link.
TEST(WriteWholeFile, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  TestFolder folder;
  const fs::path victim = folder.Write("victim", "keep");
  fs::create_symlink(victim, folder.Native() / "book.txt");
  ASSERT_TRUE(WriteWholeFile(folder.Text() + "book.txt", std::string("new")));
  EXPECT_FALSE(fs::is_symlink(folder.Native() / "book.txt"));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "book.txt"), "new");
  EXPECT_EQ(TestFolder::Read(victim), "keep");
}

// The old file's 0600 must not carry over. 0640 is 0666 with the umask's 027 bits cleared, which
// is the mode a newly created file gets.
TEST(WriteWholeFile, GivesTheNewFileTheModeOfAnyNewFile) {
  TestFolder folder;
  const fs::path file = folder.Write("book.txt", "old");
  chmod(file.c_str(), 0600);
  const mode_t saved = umask(027);
  const bool written = WriteWholeFile(folder.Text() + "book.txt", std::string("new"));
  // Restores the umask before any assertion, so a failure cannot leave the changed umask for later
  // tests.
  umask(saved);
  ASSERT_TRUE(written);
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Real failures: the kind, the errno behind it, the words, and nothing changed on disk.
struct KindCase {
  const char* name;
  std::string target;  // relative to the test folder
  FileFailure kind;
  int errnoValue;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class WriteWholeFileKind : public ::testing::TestWithParam<KindCase> {};

// Runs both overloads on the same target. The FileWriteError overload must report the expected
// kind and errno, and the string overload must give FileFailureWords for that kind. Neither run
// may change "plain" or add an entry.
TEST_P(WriteWholeFileKind, SaysWhyInWordsTheFrontsCanUse) {
  const KindCase& c = GetParam();
  TestFolder folder;
  folder.Write("plain", "old");
  FileWriteError error;
  EXPECT_FALSE(WriteWholeFile(folder.Text() + c.target, "new", error));
  EXPECT_EQ(error.kind, c.kind);
  EXPECT_EQ(error.errnoValue, c.errnoValue);
  std::string failure;
  EXPECT_FALSE(WriteWholeFile(folder.Text() + c.target, std::string("new"), &failure));
  EXPECT_EQ(failure, FileFailureWords(c.kind));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "plain"), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"plain"});
}

// The case with 300 'n' characters plus ".txt" is longer than the usual 255-byte name limit, hence
// ENAMETOOLONG. "plain/" ends in a separator with no file name, and it is expected to give EISDIR,
// which maps to kOther.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteWholeFileKind,
    ::testing::Values(KindCase{"missing_folder", "gone/book.txt", FileFailure::kFolderGone, ENOENT},
                      KindCase{"file_in_place_of_folder", "plain/book.txt",
                               FileFailure::kFolderGone, ENOTDIR},
                      KindCase{"name_too_long", std::string(300, 'n') + ".txt",
                               FileFailure::kNameTooLong, ENAMETOOLONG},
                      KindCase{"no_file_name", "plain/", FileFailure::kOther, EISDIR}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder the writer may not write: as root (CI), the write runs in a child that has become
// "nobody"; otherwise the folder is made read-only.
TEST(WriteWholeFile, SaysNoPermissionForAFolderItMayNotWrite) {
  TestFolder folder;
  const fs::path locked = folder.Native() / "locked";
  fs::create_directory(locked);
  folder.Write("locked/book.txt", "old");
  const std::string target = folder.Text() + "locked/book.txt";
  FileWriteError error;
  if (geteuid() == 0) {
    // mkdtemp makes the test folder 0700, so it is opened to 0755 so that the child's new user can
    // reach "locked".
    chmod(folder.Native().c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child leaves only through _exit, so it runs no exit handlers or gtest reporting of its
      // own. Its exit status carries the result to the parent.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
      WriteWholeFile(target, "new", error);
      _exit(error.kind == FileFailure::kNoPermission && error.errnoValue == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become nobody; 1: another failure";
  } else {
    chmod(locked.c_str(), 0555);
    EXPECT_FALSE(WriteWholeFile(target, "new", error));
    // Restores the write permission before the assertions so TestFolder can remove the folder
    // afterwards.
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(error.kind, FileFailure::kNoPermission);
    EXPECT_EQ(error.errnoValue, EACCES);
  }
  // Whichever branch ran, the old content must be intact and the first entry listed in "locked"
  // must still be book.txt.
  EXPECT_EQ(TestFolder::Read(locked / "book.txt"), "old");
  EXPECT_EQ(fs::directory_iterator(locked)->path().filename(), "book.txt");
}

// A full disk needs a small file system of its own, which only a process that may mount
// one can make.
TEST(WriteWholeFile, SaysNoSpaceOnAFullDiskAndKeepsTheOldFile) {
  TestFolder folder;
  const fs::path disk = folder.Native() / "disk";
  fs::create_directory(disk);
  // A 1 MiB write cannot fit on a 64k tmpfs. The test is skipped where mounting is refused.
  if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
    GTEST_SKIP() << "no small tmpfs can be mounted here";
  }
  folder.Write("disk/book.txt", "old");
  FileWriteError error;
  const bool written =
      WriteWholeFile(folder.Text() + "disk/book.txt", std::string(1024 * 1024, 'x'), error);
  // Reads the file and counts the entries before unmounting, because after the detach the path
  // shows the empty folder underneath.
  const std::string kept = TestFolder::Read(disk / "book.txt");
  const auto entries = std::distance(fs::directory_iterator(disk), fs::directory_iterator());
  umount2(disk.c_str(), MNT_DETACH);
  EXPECT_FALSE(written);
  EXPECT_EQ(error.kind, FileFailure::kNoSpace);
  EXPECT_EQ(error.errnoValue, ENOSPC);
  EXPECT_EQ(kept, "old");
  // The one entry is the old file, so no partial temporary file was left.
  EXPECT_EQ(entries, 1);
}

TEST(FileFailureOf, MapsErrnoToTheKindsTheFrontsWord) {
  // Worked cases: EDQUOT joins ENOSPC, EPERM and EROFS join EACCES, and ENOTDIR joins ENOENT. EIO,
  // EISDIR and an unknown 12345 fall to kOther, and 0 means kNone.
  const std::pair<int, FileFailure> cases[] = {
      {0, FileFailure::kNone},
      {ENOSPC, FileFailure::kNoSpace},
      {EDQUOT, FileFailure::kNoSpace},
      {EACCES, FileFailure::kNoPermission},
      {EPERM, FileFailure::kNoPermission},
      {EROFS, FileFailure::kNoPermission},
      {ENOENT, FileFailure::kFolderGone},
      {ENOTDIR, FileFailure::kFolderGone},
      {ENAMETOOLONG, FileFailure::kNameTooLong},
      {EIO, FileFailure::kOther},
      {EISDIR, FileFailure::kOther},
      {12345, FileFailure::kOther},
  };
  for (const auto& [errnoValue, kind] : cases) {
    EXPECT_EQ(FileFailureOf(errnoValue), kind) << errnoValue;
  }
}

TEST(FileFailureWords, ArePlainEnglishForEveryFailure) {
  EXPECT_EQ(FileFailureWords(FileFailure::kNone), "");
  EXPECT_EQ(FileFailureWords(FileFailure::kNoSpace), "no space left on the disk");
  EXPECT_EQ(FileFailureWords(FileFailure::kNoPermission), "no permission");
  EXPECT_EQ(FileFailureWords(FileFailure::kFolderGone), "the folder is gone");
  EXPECT_EQ(FileFailureWords(FileFailure::kNameTooLong), "the name is too long");
  EXPECT_EQ(FileFailureWords(FileFailure::kOther), "the file could not be written");
  // A value outside the enum gets the same generic words as kOther.
  EXPECT_EQ(FileFailureWords(static_cast<FileFailure>(99)), "the file could not be written");
}

}  // namespace
