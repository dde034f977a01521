// The fault matrix for hostile input: what a hostile neighbour plants in the shared temporary
// folder or at a settings file's name, and what a hostile site sends (pages past the limit, a
// page that starts with a zero byte, a row that makes the pattern run away, names that drive a
// terminal, pages that come slowly). Each row runs through the windows offscreen and through
// the real program on the command line, checks what the user sees and that nothing hangs or
// crashes, and compares a snapshot of a folder outside the program's own (where the planted
// links point) before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "app/windows/address_request.h"
#include "app/windows/new_download_dialog.h"
#include "core/builtin_profile.h"
#include "core/network_limits.h"
#include "sys/ini_file.h"
#include "sys/qt_text.h"
#include "sys/worker.h"
#include "tests/cli/cli_run.h"
#include "tests/faults/fault_rows.h"
#include "tests/windows/download_fixture.h"
#include "web/web_settings.h"

namespace {

namespace fs = std::filesystem;
using namespace faults;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// --- helpers ---

mode_t TypeAt(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

// A regression that opens a planted named pipe for reading would block its thread for good:
// after a generous bound the pipes in `folder` get a writer, which lets the open go on, and
// the row fails instead of hanging.
class PipeWatchdog {
 public:
  explicit PipeWatchdog(fs::path folder)
      : folder_(std::move(folder)), thread_([this] { Watch(); }) {}
  ~PipeWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    thread_.join();
    EXPECT_FALSE(fired_) << "blocked on a named pipe planted at a file's name";
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (woken_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
    fired_ = true;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (!entry.is_fifo()) continue;
      const int fd = open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  }

  fs::path folder_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// A folder outside the program's own: what a planted link points at. Its snapshot must not
// change.
class OutsideFolder {
 public:
  OutsideFolder() {
    folder_.Write("victim.ini", "[.]\r\n.=1\r\n[Catalog]\r\nCatalog=/victim/\r\n");
    folder_.Write("big.ini", "[Site]\r\n" + std::string(kIniFileLimit, ';'));
  }
  fs::path Victim() const { return folder_.Native() / "victim.ini"; }
  fs::path Big() const { return folder_.Native() / "big.ini"; }
  fs::path Missing() const { return folder_.Native() / "created-through-a-link.ini"; }
  FolderSnapshot Snapshot() const { return faults::Snapshot(folder_.Native()); }

 private:
  TestFolder folder_;
};

void MakeFifo(const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }

// True when an event posted now is handled by the window thread's next passes.
bool HandlesAPostedEvent() {
  bool handled = false;
  QTimer::singleShot(0, [&handled] { handled = true; });
  for (int i = 0; i < 100 && !handled; ++i) WaitForEvents(10);
  return handled;
}

// --- what a neighbour plants at a file's name ---

enum class Planted {
  kLinkToAFileOutside,
  kLinkToAMissingFileOutside,
  kFolder,
  kNamedPipe,
  kLinkToDevZero,
  kOversized,
  kLinkToAnOversizedFileOutside,
  kAnotherUsersFile,
};

struct PlantedCase {
  const char* label;
  Planted planted;
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.label; }

// Puts `c` at `at`. False when it cannot be planted here (another user's file needs root).
bool Plant(const PlantedCase& c, const fs::path& at, const OutsideFolder& outside,
           std::string_view regularContent) {
  switch (c.planted) {
    case Planted::kLinkToAFileOutside:
      fs::create_symlink(outside.Victim(), at);
      return true;
    case Planted::kLinkToAMissingFileOutside:
      fs::create_symlink(outside.Missing(), at);
      return true;
    case Planted::kFolder:
      fs::create_directory(at);
      return true;
    case Planted::kNamedPipe:
      MakeFifo(at);
      return true;
    case Planted::kLinkToDevZero:
      fs::create_symlink("/dev/zero", at);
      return true;
    case Planted::kOversized:
      std::ofstream(at, std::ios::binary) << regularContent << std::string(kIniFileLimit, ';');
      return true;
    case Planted::kLinkToAnOversizedFileOutside:
      fs::create_symlink(outside.Big(), at);
      return true;
    case Planted::kAnotherUsersFile: {
      if (geteuid() != 0) return false;
      std::ofstream(at, std::ios::binary) << regularContent;
      return chown(at.c_str(), 65534, 65534) == 0;
    }
  }
  return false;
}

// --- the first-run marker in the shared temporary folder ---

// What is planted at z.ini; in every case the marker counts as missing: the notice shows and
// the marker is then written as the user's own file, unless a folder stands in its way.
const std::vector<PlantedCase>& MarkerCases() {
  static const std::vector<PlantedCase> rows = {
      {"LinkToAFileOutside", Planted::kLinkToAFileOutside},
      {"LinkToAMissingFileOutside", Planted::kLinkToAMissingFileOutside},
      {"Folder", Planted::kFolder},
      {"NamedPipe", Planted::kNamedPipe},
      {"LinkToDevZero", Planted::kLinkToDevZero},
      {"AnotherUsersFile", Planted::kAnotherUsersFile},
  };
  return rows;
}

constexpr std::string_view kMarkerSaysShown = "[.]\r\n.=1\r\n";

class MarkerPlanted : public ::testing::TestWithParam<PlantedCase> {
 protected:
  void SetUp() override {
    if (!Plant(GetParam(), Marker(), outside_, kMarkerSaysShown)) {
      GTEST_SKIP() << "only root can give a file to another user";
    }
    before_ = outside_.Snapshot();
  }

  fs::path Marker() const { return temporary_.Folder().Native() / "z.ini"; }

  // After the row: the marker is the user's own regular file saying the notice was shown, or
  // the planted folder is still there; and nothing outside changed.
  void ExpectMarkerWrittenAndOutsideUntouched() {
    if (GetParam().planted == Planted::kFolder) {
      EXPECT_EQ(TypeAt(Marker()), S_IFDIR);
    } else {
      EXPECT_EQ(TypeAt(Marker()), S_IFREG);
      EXPECT_EQ(ReadIniValue(PathText(Marker()), ".", ".", "0", IniAccess::kSharedFolder), "1");
    }
    const FolderSnapshot after = outside_.Snapshot();
    EXPECT_TRUE(after == before_) << Paths(after);
  }

  TemporaryFolderSwap temporary_;
  OutsideFolder outside_;
  FolderSnapshot before_;
};

TEST_P(MarkerPlanted, WindowShowsTheNoticeAndFollowsNoLink) {
  const PipeWatchdog watchdog(temporary_.Folder().Native());
  NoticeWatcher notices;
  {
    MainWindow window(SiteProfile{});
    window.Load();
    for (int i = 0; i < 100 && !window.isActiveWindow(); ++i) WaitForEvents(10);
    for (int i = 0; i < 50 && notices.Seen().empty(); ++i) WaitForEvents(10);
  }
  ASSERT_FALSE(notices.Seen().empty());
  EXPECT_EQ(notices.Seen().back().text, std::string(kFirstRunNotice));
  ExpectMarkerWrittenAndOutsideUntouched();
}

// The command line never reads or writes the marker: whatever is planted stays as it is.
TEST_P(MarkerPlanted, CommandLineLeavesItAlone) {
  DemoSite demo;
  ASSERT_TRUE(demo.Start());
  const mode_t planted = TypeAt(Marker());
  const ProgramRun run = RunNovelfetch({"search", Utf8(u8"红楼"), "--site", demo.HostPort()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(TypeAt(Marker()), planted);
  const FolderSnapshot after = outside_.Snapshot();
  EXPECT_TRUE(after == before_) << Paths(after);
}

INSTANTIATE_TEST_SUITE_P(Rows, MarkerPlanted, ::testing::ValuesIn(MarkerCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// --- settings files that are not files ---

struct SettingsCase {
  PlantedCase planted;
  std::string reason;  // what the warning says
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.planted.label; }

const std::vector<SettingsCase>& SettingsCases() {
  static const std::vector<SettingsCase> rows = {
      {{"Folder", Planted::kFolder}, "it is a folder"},
      {{"NamedPipe", Planted::kNamedPipe}, "it is a named pipe"},
      {{"LinkToDevZero", Planted::kLinkToDevZero}, "it is a device"},
      {{"Oversized", Planted::kOversized}, "it is larger than 1 MiB"},
      {{"LinkToAnOversizedFileOutside", Planted::kLinkToAnOversizedFileOutside},
       "it is larger than 1 MiB"},
  };
  return rows;
}

// novelfetch.ini, in the program's settings folder.
class SiteSettingsPlanted : public ::testing::TestWithParam<SettingsCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_.Start());
    ASSERT_TRUE(Plant(GetParam().planted, File(), outside_, "[Site]\r\n"));
    before_ = outside_.Snapshot();
  }

  fs::path File() const { return settings_.Native() / "novelfetch.ini"; }

  void ExpectOutsideUntouched() const {
    const FolderSnapshot after = outside_.Snapshot();
    EXPECT_TRUE(after == before_) << Paths(after);
  }

  DemoSite demo_;
  TestFolder settings_;
  OutsideFolder outside_;
  FolderSnapshot before_;
};

// The window reads the settings as the program does at start (the profile, then [Network])
// and says in one notice that it uses the defaults.
TEST_P(SiteSettingsPlanted, WindowSaysSoInANoticeAndSearches) {
  const PipeWatchdog watchdog(settings_.Native());
  const std::string file = PathText(File());
  SettingsNotes notes;
  SiteProfile site = LoadSiteProfile({file}, {}, &notes.problems, &notes.warnings);
  LoadNetworkLimits("", {}, &notes.problems, &notes.warnings);
  site.novelHost = demo_.HostPort();
  ASSERT_EQ(notes.warnings.size(), 1u);
  EXPECT_TRUE(notes.problems.empty());
  TemporaryFolderSwap temporary;
  temporary.Folder().Write("z.ini", std::string(kMarkerSaysShown));
  NoticeWatcher notices;
  InitGlobals();
  {
    MainWindow window(site, notes);
    window.Load();
    for (int i = 0; i < 100 && notices.Seen().empty(); ++i) WaitForEvents(10);
    ASSERT_EQ(notices.Seen().size(), 1u);
    EXPECT_EQ(notices.Seen()[0].text,
              "无法读取设置文件 " + file + "（" + GetParam().reason + "），已改用默认设置。");
    SetControlText(kMainWindow, kMainKeywordBox, "红楼");
    QTest::mouseClick(FindControl(kMainWindow, kMainSearchButton), Qt::LeftButton);
    EXPECT_EQ(RowCount(kMainWindow, kMainResultList), 1);
  }
  ReleaseGlobals();
  ExpectOutsideUntouched();
}

TEST_P(SiteSettingsPlanted, CommandLineWarnsOnceAndSearches) {
  const std::string program = ProgramIn(settings_.Native());
  const ProgramRun run =
      RunProgramAt(program, {"search", Utf8(u8"红楼"), "--site", demo_.HostPort()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "novelfetch: warning: " + File().string() + ": " + GetParam().reason +
                         "; the defaults are used\n");
  EXPECT_TRUE(run.out.starts_with(Utf8(u8"红楼梦\t"))) << run.out;
  ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Rows, SiteSettingsPlanted, ::testing::ValuesIn(SettingsCases()),
                         [](const auto& info) { return std::string(info.param.planted.label); });

// "To configure.ini", which keeps the save directory.
class SaveSettingsPlanted : public ::testing::TestWithParam<SettingsCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_.Start());
    ASSERT_TRUE(Plant(GetParam().planted, File(), outside_, "[Catalog]\r\nCatalog=/x/\r\n"));
    before_ = outside_.Snapshot();
  }
  void TearDown() override { SetSaveDirectorySettingsFile(""); }

  fs::path File() const { return settings_.Native() / "To configure.ini"; }

  void ExpectOutsideUntouched() const {
    const FolderSnapshot after = outside_.Snapshot();
    EXPECT_TRUE(after == before_) << Paths(after);
  }

  std::string Address(const std::string& name) const { return DemoBookAddress(demo_, name); }

  DemoSite demo_;
  TestFolder settings_;
  OutsideFolder outside_;
  FolderSnapshot before_;
};

// The panel shows the default folder and says why in a notice.
TEST_P(SaveSettingsPlanted, PanelSaysSoInANoticeAndShowsTheDefault) {
  const PipeWatchdog watchdog(settings_.Native());
  const std::string file = PathText(File());
  SetSaveDirectorySettingsFile(file);
  TemporaryFolderSwap temporary;
  temporary.Folder().Write("z.ini", std::string(kMarkerSaysShown));
  NoticeWatcher notices;
  {
    SiteProfile site;
    site.novelHost = demo_.HostPort();
    MainWindow window(site);
    window.Load();
    ASSERT_TRUE(QTest::qWaitFor([] { return IsLoaded(kDownloadPanel); }, 5000));
    for (int i = 0; i < 100 && notices.Seen().empty(); ++i) WaitForEvents(10);
    ASSERT_EQ(notices.Seen().size(), 1u);
    EXPECT_EQ(notices.Seen()[0].text,
              "无法读取设置文件 " + file + "（" + GetParam().reason + "），已改用默认的保存路径。");
    EXPECT_EQ(ControlText(kDownloadPanel, kPanelDirectoryBox), DefaultSaveFolder());
  }
  ExpectOutsideUntouched();
}

// Without --dir the book goes to the current folder, after one warning line.
TEST_P(SaveSettingsPlanted, CommandLineWarnsAndSavesInTheCurrentFolder) {
  const std::string program = ProgramIn(settings_.Native());
  TestFolder current;
  const std::string name = Utf8(u8"红楼梦");
  const ProgramRun run = RunProgramAt(program, {"download", Address(name), name}, current.Native());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "novelfetch: warning: " + File().string() + ": " + GetParam().reason +
                         "; the current folder is used\n");
  EXPECT_EQ(current.Entries(), std::vector<std::string>{name + ".txt"});
  ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveSettingsPlanted, ::testing::ValuesIn(SettingsCases()),
                         [](const auto& info) { return std::string(info.param.planted.label); });

// --- what a hostile site sends ---

// The transfer limits shortened to a few seconds for the window rows, and the page limit to
// 1 MiB where a row asks for it; put back afterwards.
class ShortLimits {
 public:
  explicit ShortLimits(std::uint64_t maxPageBytes = WebSettings{}.maxPageBytes) {
    WebSettings settings = saved_;
    settings.maxPageBytes = maxPageBytes;
    settings.connectTimeoutMs = 5000;
    settings.stallWindowMs = 5000;
    SetWebSettings(settings);
  }
  ~ShortLimits() { SetWebSettings(saved_); }
  ShortLimits(const ShortLimits&) = delete;
  ShortLimits& operator=(const ShortLimits&) = delete;

 private:
  WebSettings saved_ = CurrentWebSettings();
};

class HostileSiteWindow : public DownloadSideOnDemo {
 protected:
  void SetUp() override {
    DownloadSideOnDemo::SetUp();
    before_ = outside_.Snapshot();
  }
  void TearDown() override {
    const FolderSnapshot after = outside_.Snapshot();
    EXPECT_TRUE(after == before_) << Paths(after);
    DownloadSideOnDemo::TearDown();
  }

  // Every page padded past a page limit of 1 MiB, from now on.
  bool OversizePages() {
    onePage_.emplace(kMiB);
    return Apply(demo_, [](DemoSiteOptions& o) { o.oversizePageBytes = 2 * kMiB; });
  }

  static QLineEdit* AddressBox() {
    return qobject_cast<QLineEdit*>(FindControl(kNewDownloadDialog, kDialogAddressBox));
  }

  ShortLimits limits_;
  std::optional<ShortLimits> onePage_;
  OutsideFolder outside_;
  FolderSnapshot before_;
};

// A search answer past the page limit is no answer: the attempts go on, counted, until the
// window is closed.
TEST_F(HostileSiteWindow, ASearchPagePastTheLimitIsNoAnswer) {
  ASSERT_TRUE(OversizePages());
  std::string attempts;
  int rows = -1;
  bool enabled = true;
  After(1500, [&] {
    attempts = StatusText(kMainWindow, kMainStatusBar);
    rows = RowCount(kMainWindow, kMainResultList);
    enabled = Button()->isEnabled();
    window_->close();
  });
  Search("红楼");
  EXPECT_TRUE(attempts == "次数：1" || attempts == "次数：2") << GbkToUtf8(attempts);
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(enabled);  // still searching
  EXPECT_GE(demo_.SearchPostCount(), 1);
}

// Mode (1) meets a book page past the limit: the dialog gets "http://" as it always did, and
// says that no address came and why.
TEST_F(HostileSiteWindow, ABookPagePastTheLimitLeavesTheDialogSayingWhy) {
  Search("红楼梦");
  ASSERT_TRUE(OversizePages());
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(WaitForAddress());
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogAddressBox), "http://");
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogNameBox), "红楼梦");
  EXPECT_EQ(FromQString(FindFormWindow(kNewDownloadDialog)->windowTitle()),
            kDialogNoAddressCaption);
  EXPECT_EQ(FromQString(AddressBox()->toolTip()),
            "未获取到下载地址：the book page: the page is larger than 1 MiB");
}

// A search answer that starts with a zero byte is an answer (the first attempt ends the
// search); its text ends at that byte, so no row is shown.
TEST_F(HostileSiteWindow, AnAnswerStartingWithAZeroByteEndsTheSearch) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.zeroBytePage = true; }));
  Search("红楼");
  EXPECT_EQ(Attempts(), "次数：1");
  EXPECT_EQ(demo_.SearchPostCount(), 1);
  EXPECT_EQ(RowCount(kMainWindow, kMainResultList), 0);
  EXPECT_GE(ElapsedShown(), 0);
  EXPECT_TRUE(Button()->isEnabled());
}

// The demo's long introduction is Chinese text: past the match limit at 8 MiB, under it at 4.
constexpr std::uint64_t kRunawayIntroBytes = 8 * kMiB;
constexpr std::uint64_t kLongIntroBytes = 4 * kMiB;

// One result whose introduction runs to 8 MiB makes the pattern run away on it alone: every
// other row is shown.
TEST_F(HostileSiteWindow, ARunawayRowIsTheOnlyOneLeftOut) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.longIntroBytes = kRunawayIntroBytes; }));
  Search("");
  const std::vector<DemoBook> books = demo_.Catalogue();
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size() + 1, books.size());
  EXPECT_EQ(names.front(), Utf8ToGbk(books.front().name));
  EXPECT_EQ(names.back(), Utf8ToGbk(books.back().name));
}

// A 4 MiB introduction under the match limit is a row like any other, shown whole.
TEST_F(HostileSiteWindow, ALongIntroductionUnderTheLimitIsARowLikeAnyOther) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.longIntroBytes = kLongIntroBytes; }));
  Search("");
  const std::vector<ResultRow> rows = Rows();
  ASSERT_EQ(rows.size(), demo_.Catalogue().size());
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const ResultRow& row) {
                            return row.Cell(kColumnIntro).size() > kLongIntroBytes / 2;
                          }),
            1);
  EXPECT_TRUE(HandlesAPostedEvent());
}

// Names that would drive a terminal are only text in a list.
TEST_F(HostileSiteWindow, NamesWithTerminalEscapesAreListedAsText) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.hostileNames = true; }));
  Search("");
  EXPECT_EQ(Names().size(), demo_.Catalogue().size());
  EXPECT_TRUE(HandlesAPostedEvent());
}

// Mode (1) on a slow site: the dialog opens at once, the window keeps handling its events
// while the pages come, and closing the window stops the request.
TEST_F(HostileSiteWindow, ASlowSiteNeverFreezesTheWindowInModeOne) {
  Search("");
  const std::vector<std::string> names = Names();
  demo_.SetDelay(300, /*everyRequest=*/true);
  int beats = 0;
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
  heartbeat.start(20);
  ClickRow(ResultList(), 0);
  ASSERT_TRUE(IsLoaded(kNewDownloadDialog));
  EXPECT_EQ(FromQString(AddressBox()->placeholderText()), kDialogAddressComing);
  ASSERT_TRUE(WaitForAddress());
  EXPECT_GT(beats, 3);
  EXPECT_EQ(ControlText(kNewDownloadDialog, kDialogAddressBox), FileAddress(names[0]));

  demo_.SetDelay(5000, /*everyRequest=*/true);
  QTest::keyClick(ResultList(), Qt::Key_Down);
  ASSERT_TRUE(AddressRequestRunning());
  window_.reset();  // the window closes, and the dialog with it
  EXPECT_FALSE(AddressRequestRunning());
  EXPECT_TRUE(QTest::qWaitFor([] { return RunningWorkerCount() == 0; }, 3000));
}

// The command line against the same site.
class HostileSiteCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_.Start());
    before_ = outside_.Snapshot();
  }
  void TearDown() override {
    const FolderSnapshot after = outside_.Snapshot();
    EXPECT_TRUE(after == before_) << Paths(after);
  }

  ProgramRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(),
                     {"--site", demo_.HostPort(), "--file-host", demo_.HostPort()});
    return RunNovelfetch(arguments);
  }

  const DemoBook& Book(const std::string& name) {
    books_ = demo_.Catalogue();
    for (const DemoBook& book : books_) {
      if (book.name == name) return book;
    }
    ADD_FAILURE() << "no demo book " << name;
    return books_.front();
  }

  std::string BookPage(const std::string& name) {
    return demo_.Url("/txt/" + Book(name).pageId + ".html");
  }

  DemoSite demo_;
  OutsideFolder outside_;
  FolderSnapshot before_;
  std::vector<DemoBook> books_;
};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// True when `utf8` holds no C0 control but TAB and LF, no DEL and no C1 control.
bool Inert(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) return false;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return false;
  }
  return true;
}

TEST_F(HostileSiteCli, ASearchPagePastTheLimitIsNoAnswerAndSaysWhy) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.oversizePageBytes = 2 * kMiB; }));
  const ProgramRun run = Run({"search", Utf8(u8"红楼"), "--attempts", "2", "--max-page-mb", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "novelfetch: no answer from " + demo_.HostPort() +
                         " after 2 attempts (the page is larger than 1 MiB)\n");
  EXPECT_EQ(demo_.SearchPostCount(), 2);
}

TEST_F(HostileSiteCli, ABookPagePastTheLimitFailsTheResolutionWithTheReason) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.oversizePageBytes = 2 * kMiB; }));
  const std::string name = Utf8(u8"红楼梦");
  const std::string page = BookPage(name);
  const ProgramRun run = Run({"resolve", page, name, "--max-page-mb", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "novelfetch: no download address for \"" + name + "\" on the pages from \"" +
                         page + "\" (the book page: the page is larger than 1 MiB)\n");
}

TEST_F(HostileSiteCli, AnAnswerStartingWithAZeroByteEndsTheSearch) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.zeroBytePage = true; }));
  const ProgramRun run = Run({"search", Utf8(u8"红楼")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Utf8(u8"novelfetch: no result for \"红楼\"\n"));
  EXPECT_EQ(demo_.SearchPostCount(), 1);
}

TEST_F(HostileSiteCli, ARunawayRowIsLeftOutAndCounted) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.longIntroBytes = kRunawayIntroBytes; }));
  const ProgramRun run = Run({"search", ""});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "novelfetch: 1 result skipped: its markup made the pattern run away\n");
  const std::vector<DemoBook> books = demo_.Catalogue();
  const std::vector<std::string> lines = LinesOf(run.out);
  ASSERT_EQ(lines.size() + 1, books.size());
  EXPECT_TRUE(lines.front().starts_with(books.front().name + "\t"));
  EXPECT_TRUE(lines.back().starts_with(books.back().name + "\t"));
}

// The command line prints a long introduction whole, on its one line.
TEST_F(HostileSiteCli, ALongIntroductionIsPrintedWhole) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.longIntroBytes = kLongIntroBytes; }));
  const ProgramRun run = Run({"search", ""});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = LinesOf(run.out);
  ASSERT_EQ(lines.size(), demo_.Catalogue().size());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.size() > kLongIntroBytes; }),
            1);
}

// Every line the program writes, on stdout and on stderr, is inert; --json escapes.
TEST_F(HostileSiteCli, NamesWithTerminalEscapesNeverReachTheTerminalRaw) {
  ASSERT_TRUE(Apply(demo_, [](DemoSiteOptions& o) { o.hostileNames = true; }));
  const std::vector<DemoBook> books = demo_.Catalogue();
  const ProgramRun lines = Run({"search", ""});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_TRUE(Inert(lines.out));
  const std::vector<std::string> rows = LinesOf(lines.out);
  ASSERT_EQ(rows.size(), books.size());
  for (const std::string& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 5);
  EXPECT_NE(lines.out.find("\xEF\xBF\xBD]52;c;"), std::string::npos);  // the OSC 52 defused

  const ProgramRun json = Run({"search", "", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
  EXPECT_NE(json.out.find("\\u001b]52;c;"), std::string::npos);

  // An error line that quotes the name and the page address the site gave.
  const auto hostile = std::find_if(books.begin(), books.end(), [](const DemoBook& book) {
    return book.name.find('\x1B') != std::string::npos &&
           book.pageId.find('\x1B') != std::string::npos;
  });
  ASSERT_NE(hostile, books.end());
  ASSERT_TRUE(demo_.SetRefusing(true));
  const ProgramRun failed =
      Run({"resolve", demo_.Url("/txt/" + hostile->pageId + ".html"), hostile->name});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(LinesOf(failed.err).size(), 1u);
  EXPECT_TRUE(Inert(failed.err)) << failed.err;
  // Arguments that are refused come back inert too.
  const ProgramRun usage = RunNovelfetch({"--\x1B[2J"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(Inert(usage.err)) << usage.err;
}

// The command line has no window to keep alive: on a slow site it waits for the pages and
// prints the address.
TEST_F(HostileSiteCli, ASlowSiteStillGivesTheAddress) {
  demo_.SetDelay(300, /*everyRequest=*/true);
  const std::string name = Utf8(u8"红楼梦");
  const ProgramRun run = Run({"resolve", BookPage(name), name});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, demo_.Url(DemoBookFilePath(Book(name))) + "\n");
}

}  // namespace
