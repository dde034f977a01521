// Settings files that are not what they seem: whatever sits at the name, a read returns at
// once with the default and says why, and a write neither hangs nor harms what is there.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "sys/ini_file.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs `work` on a thread. A regression that blocks on a named pipe would hang the test, so
// after a generous bound the pipes in `folder` get a writer, which lets a blocked open or
// read go on, and the test fails instead.
template <typename Result>
Result WithoutHanging(const TestFolder& folder, std::function<Result()> work) {
  // std::launch::async forces a real thread, so wait_for can time out; a deferred task would run
  // only inside get() and could hang there.
  auto result = std::async(std::launch::async, std::move(work));
  // After a timeout the test still needs the worker to finish, because result.get() waits for it,
  // so the blocked call has to be released rather than abandoned.
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on what is at the settings file's name";
    for (const auto& entry : fs::recursive_directory_iterator(folder.Native())) {
      // Opening a FIFO for writing lets a reader blocked in open continue, and closing it right
      // away gives that reader end of file. Walking the whole folder also reaches pipes planted
      // under another name behind a link.
      if (entry.is_fifo()) close(open(entry.path().c_str(), O_WRONLY));
    }
  }
  return result.get();
}

// An ASSERT here only returns from this helper; HostileIniFile::SetUp checks HasFatalFailure
// afterwards so a failed plant stops the test.
void MakeFifo(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }

// Binding a Unix socket to a path creates a socket file there, and closing the descriptor does not
// remove that file.
void MakeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less than, so the zero-initialized address keeps a terminating NUL after the copied
  // path.
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  path.native().copy(address.sun_path, path.native().size());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);  // the socket file stays
}

// lstat reports a link itself rather than its target, and 0 stands for "nothing there", so
// comparing before and after catches an entry that was replaced, followed or removed.
mode_t TypeAt(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

struct HostileCase {
  const char* name;
  std::function<void(const TestFolder&, const fs::path&)> plant;
  // plant creates the odd object at the settings file's name; reason must match the read problem
  // exactly and appear inside the write failure text.
  std::string reason;  // what the problem report says
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileIniFile : public ::testing::TestWithParam<HostileCase> {
 protected:
  // The type and folder listing are recorded only after a successful plant; they are the baseline
  // the tests use to show nothing was disturbed.
  void SetUp() override {
    GetParam().plant(folder_, file_);
    if (HasFatalFailure() || IsSkipped()) return;
    planted_ = TypeAt(file_);
    entries_ = folder_.Entries();
  }

  std::string FileText() const { return folder_.Text() + "a.ini"; }

  TestFolder folder_;
  // Initialized from folder_, which works only because folder_ is declared before file_.
  fs::path file_ = folder_.Native() / "a.ini";
  mode_t planted_ = 0;
  std::vector<std::string> entries_;
};

TEST_P(HostileIniFile, ReadGivesTheDefaultAtOnceAndSaysWhy) {
  IniProblem problem;
  const std::string value = WithoutHanging<std::string>(
      folder_, [&] { return ReadIniValue(FileText(), "S", "K", "DEF", &problem); });
  EXPECT_EQ(value, "DEF");
  // The problem names the path exactly as it was passed in.
  EXPECT_EQ(problem.file, FileText());
  EXPECT_EQ(problem.reason, GetParam().reason);
  EXPECT_EQ(TypeAt(file_), planted_);
}

TEST_P(HostileIniFile, WriteInTheOwnFolderLeavesItAndSaysWhy) {
  std::string failure;
  const bool written = WithoutHanging<bool>(
      folder_, [&] { return WriteIniValue(FileText(), "S", "K", "v", &failure); });
  EXPECT_FALSE(written);
  // A substring check, since the write failure may wrap the reason in more text.
  EXPECT_NE(failure.find(GetParam().reason), std::string::npos) << failure;
  EXPECT_EQ(TypeAt(file_), planted_);
  EXPECT_EQ(folder_.Entries(), entries_);  // no temporary file left behind
}

// Both links are judged by what they point to: a link to a pipe gives the pipe's reason, and
// /dev/zero gives "it is a device" instead of an endless read. Only the oversized case is a plain
// regular file, rejected on size alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileIniFile,
    ::testing::Values(
        HostileCase{"folder",
                    [](const TestFolder&, const fs::path& at) { fs::create_directory(at); },
                    "it is a folder"},
        HostileCase{"named_pipe", [](const TestFolder&, const fs::path& at) { MakeFifo(at); },
                    "it is a named pipe"},
        HostileCase{"link_to_a_pipe",
                    [](const TestFolder& folder, const fs::path& at) {
                      MakeFifo(folder.Native() / "pipe");
                      fs::create_symlink(folder.Native() / "pipe", at);
                    },
                    "it is a named pipe"},
        HostileCase{
            "dev_zero_through_a_link",
            [](const TestFolder&, const fs::path& at) { fs::create_symlink("/dev/zero", at); },
            "it is a device"},
        HostileCase{"socket", [](const TestFolder&, const fs::path& at) { MakeSocket(at); },
                    "it is a socket"},
        HostileCase{"oversized",
                    [](const TestFolder& folder, const fs::path&) {
                      folder.Write("a.ini", "[S]\nK=v\n" + std::string(kIniFileLimit, ';'));
                    },
                    "it is larger than 1 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the program's own folder the read goes through the link to real.ini. The write puts a regular
// file in place of the link, so real.ini keeps its old bytes.
TEST(IniOwnFolder, FollowsALinkToReadAndReplacesTheLinkToWrite) {
  TestFolder folder;
  const fs::path real = folder.Write("real.ini", "[S]\nK=1\nL=2\n");
  fs::create_symlink(real, folder.Native() / "a.ini");
  const std::string file = folder.Text() + "a.ini";
  EXPECT_EQ(ReadIniValue(file, "S", "L", "DEF"), "2");
  ASSERT_TRUE(WriteIniValue(file, "S", "K", "9"));
  EXPECT_FALSE(fs::is_symlink(folder.Native() / "a.ini"));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "a.ini"), "[S]\nK=9\nL=2\n");
  EXPECT_EQ(TestFolder::Read(real), "[S]\nK=1\nL=2\n");
}

// A link with no target counts as a missing file: the default with no reason, not a problem.
TEST(IniOwnFolder, ADanglingLinkIsAMissingFile) {
  TestFolder folder;
  fs::create_symlink(folder.Native() / "nowhere", folder.Native() / "a.ini");
  IniProblem problem;
  EXPECT_EQ(ReadIniValue(folder.Text() + "a.ini", "S", "K", "DEF", &problem), "DEF");
  EXPECT_EQ(problem.reason, "");
}

// The first-run marker lives in the shared temporary folder, where anyone may plant things.
class SharedIniFile : public ::testing::Test {
 protected:
  std::string Marker() const { return folder_.Text() + "z.ini"; }
  fs::path MarkerPath() const { return folder_.Native() / "z.ini"; }

  // Reads the marker in shared-folder mode with default "0", under the hang guard.
  std::string Read(IniProblem* problem = nullptr) const {
    return WithoutHanging<std::string>(folder_, [&] {
      return ReadIniValue(Marker(), ".", ".", "0", IniAccess::kSharedFolder, problem);
    });
  }

  bool Write(std::string* failure = nullptr) const {
    return WithoutHanging<bool>(folder_, [&] {
      return WriteIniValue(Marker(), ".", ".", "1", IniAccess::kSharedFolder, failure);
    });
  }

  // A marker that another user owns: only root can make one here.
  bool PlantForeignMarker() const {
    // Changing a file's owner to another user needs effective uid 0; a false return lets the
    // callers skip instead of failing.
    if (geteuid() != 0) return false;
    folder_.Write("z.ini", "[.]\n.=1\nplanted=yes\n");
    // O_NOFOLLOW makes the ownership change apply to the planted file itself and never through a
    // link.
    const int fd = open(MarkerPath().c_str(), O_RDONLY | O_NOFOLLOW);
    const bool changed = fd >= 0 && fchown(fd, 65534, 65534) == 0;
    if (fd >= 0) close(fd);
    return changed;
  }

  TestFolder folder_;
};

TEST_F(SharedIniFile, ReadsTheUsersOwnRegularFile) {
  folder_.Write("z.ini", "[.]\n.=1\n");
  IniProblem problem;
  EXPECT_EQ(Read(&problem), "1");
  EXPECT_EQ(problem.reason, "");
}

// Shared mode refuses every link, both one to the user's own file and a dangling one, whereas the
// own-folder mode follows links and treats a dangling one as missing.
TEST_F(SharedIniFile, ALinkIsNotFollowedEvenToTheUsersOwnFile) {
  const fs::path own = folder_.Write("own.ini", "[.]\n.=1\n");
  fs::create_symlink(own, MarkerPath());
  IniProblem problem;
  EXPECT_EQ(Read(&problem), "0");
  EXPECT_EQ(problem.reason, "it is a link");
  fs::remove(MarkerPath());
  fs::create_symlink(folder_.Native() / "nowhere", MarkerPath());
  EXPECT_EQ(Read(&problem), "0");
  EXPECT_EQ(problem.reason, "it is a link");
}

TEST_F(SharedIniFile, AnotherUsersFileIsLeftAlone) {
  if (!PlantForeignMarker()) GTEST_SKIP() << "only root can give a file to another user";
  IniProblem problem;
  EXPECT_EQ(Read(&problem), "0");
  EXPECT_EQ(problem.reason, "it belongs to another user");
}

TEST_F(SharedIniFile, APipeIsLeftAloneWithoutBlocking) {
  MakeFifo(MarkerPath());
  IniProblem problem;
  EXPECT_EQ(Read(&problem), "0");
  EXPECT_EQ(problem.reason, "it is a named pipe");
}

// The write replaces the planted link with the user's own file; the link's target keeps its bytes,
// and the new marker reads back as "1".
TEST_F(SharedIniFile, WriteReplacesAPlantedLinkAndNeverWritesThroughIt) {
  const fs::path victim = folder_.Write("victim", "[.]\n.=0\nprecious\n");
  fs::create_symlink(victim, MarkerPath());
  ASSERT_TRUE(Write());
  EXPECT_FALSE(fs::is_symlink(MarkerPath()));
  EXPECT_EQ(TestFolder::Read(MarkerPath()), "[.]\n.=1\n");
  EXPECT_EQ(TestFolder::Read(victim), "[.]\n.=0\nprecious\n");
  EXPECT_EQ(Read(), "1");
}

// A planted pipe is replaced by a regular file without blocking, and the new marker reads back.
TEST_F(SharedIniFile, WriteReplacesAPlantedPipe) {
  MakeFifo(MarkerPath());
  ASSERT_TRUE(Write());
  EXPECT_EQ(TypeAt(MarkerPath()), static_cast<mode_t>(S_IFREG));
  EXPECT_EQ(Read(), "1");
}

// A folder is left in place: not removed, nothing created inside it, and no other entry added
// beside it.
TEST_F(SharedIniFile, WriteFailsCleanlyOnAPlantedFolder) {
  fs::create_directory(MarkerPath());
  std::string failure;
  EXPECT_FALSE(Write(&failure));
  EXPECT_FALSE(failure.empty());
  EXPECT_TRUE(fs::is_directory(MarkerPath()));
  EXPECT_TRUE(fs::is_empty(MarkerPath()));
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"z.ini"});
}

// The marker ends up owned by the effective user and without the planted extra line, so it was
// rebuilt from scratch rather than edited.
TEST_F(SharedIniFile, WriteStartsAfreshOverAnotherUsersFile) {
  if (!PlantForeignMarker()) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_TRUE(Write());
  struct stat status {};
  ASSERT_EQ(lstat(MarkerPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, geteuid());
  EXPECT_EQ(TestFolder::Read(MarkerPath()), "[.]\n.=1\n");
}

}  // namespace
