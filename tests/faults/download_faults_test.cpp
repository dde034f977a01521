// The download's own rows of the fault matrix, through the three fronts: the real novelfetch
// program on the command line, DownloadPanel and NewDownloadDialog offscreen. A neighbour who
// plants links in the save folder, a server that trickles, never ends, sends a web page or
// breaks off, a full disk, and a reader who stops the download. Each row checks what the user
// is told and a snapshot of the save folder (every path, every byte, every link) and of a file
// outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <vector>

#include <QProcess>
#include <QTimer>

#include "app/windows/download_panel.h"
#include "demo/file_validators.h"
#include "sys/qt_text.h"
#include "sys/tick_count.h"
#include "tests/cli/cli_run.h"
#include "tests/windows/download_fixture.h"
#include "tests/windows/queued_input.h"
#include "web/web_settings.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBookBytes =
    256 * 1024;  // the demo's generated book, as these rows size it
constexpr std::uint64_t kTwoHundredMegabytes = 200'000'000;
constexpr std::string_view kBook = "演示长卷";
constexpr std::string_view kEarlierCopy = "the reader's own copy";
constexpr std::string_view kNeighbours = "the neighbour's file";
// Far below anything a hang would take.
constexpr std::int64_t kHangBoundMs = 30'000;

enum class Front { kCommandLine, kPanel, kDialog };

// Every path under a folder: a file as its bytes, a folder as "<folder>", a link as where it
// points (never followed), so that a link written through or replaced shows.
using Disk = std::map<std::string, std::string>;

Disk DiskOf(const fs::path& root) {
  Disk disk;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      disk[relative] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else if (entry.is_directory()) {
      disk[relative] = "<folder>";
    } else {
      disk[relative] = TestFolder::Read(entry.path());
    }
  }
  return disk;
}

// A snapshot's paths and sizes only, so that a failure does not print a whole book.
std::string Paths(const Disk& disk) {
  std::string paths;
  for (const auto& [path, bytes] : disk)
    paths += path + " (" + std::to_string(bytes.size()) + ")\n";
  return paths;
}

// A tmpfs of `bytes` mounted over a new folder for as long as it lives; where mounting is not
// allowed, Why() says so.
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, std::uint64_t bytes) : folder_(folder) {
    fs::create_directories(folder_);
    const std::string size = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("nf-test-tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) !=
        0) {
      why_ = std::string("no tmpfs may be mounted here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& Why() const { return why_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string why_;
};

// What the user was told.
struct Told {
  int status = 0;    // the command line's exit status; 0 in the windows
  std::string said;  // command line: stderr (UTF-8); windows: the one notice ("" for none)
  // Windows: the panel's line under the progress bar, whole (code page 936): the path of a
  // saved book, else the words of the failure.
  std::string line;
  std::string out;  // command line: stdout
};

std::string FrontName(Front front) {
  switch (front) {
    case Front::kCommandLine:
      return "CommandLine";
    case Front::kPanel:
      return "Panel";
    case Front::kDialog:
      return "Dialog";
  }
  return "?";
}

void PrintTo(Front front, std::ostream* os) { *os << FrontName(front); }

class DownloadFaultRows : public DownloadSideOnDemo, public ::testing::WithParamInterface<Front> {
 protected:
  void SetUp() override {
    DownloadSideOnDemo::SetUp();
    saved_ = CurrentWebSettings();
    Limit(1);
    SetBookSize(kBookBytes);
    outside_.Write("file", std::string(kNeighbours));
    outsideBefore_ = DiskOf(outside_.Native());
  }

  void TearDown() override {
    SetWebSettings(saved_);
    // No row may touch what lies outside the save folder.
    const Disk outside = DiskOf(outside_.Native());
    EXPECT_TRUE(outside == outsideBefore_) << Paths(outside);
    DownloadSideOnDemo::TearDown();
  }

  // The size limit for the windows and for the command line (--max-book-mb), in MB; the stall
  // window is one second for both (--stall-seconds 1).
  void Limit(int maxBookMB) {
    maxBookMB_ = maxBookMB;
    WebSettings settings = saved_;
    settings.connectTimeoutMs = 5000;
    settings.stallWindowMs = 1000;
    settings.maxBookBytes = static_cast<std::uint64_t>(maxBookMB) << 20;
    SetWebSettings(settings);
  }

  void SetBookSize(std::uint64_t bytes) {
    Switch([bytes](DemoSiteOptions& o) { o.largeBookBytes = bytes; });
  }

  void Switch(const std::function<void(DemoSiteOptions&)>& change) {
    DemoSiteOptions options = demo_.Options();
    change(options);
    ASSERT_TRUE(demo_.SetOptions(options));
  }

  // Names in the save folder (UTF-8).
  static std::string BookFile() { return GbkToUtf8(std::string(kBook) + ".txt"); }
  static std::string PartFile() { return BookFile() + ".part"; }
  static std::string RecordFile() { return BookFile() + ".resume"; }
  std::string Record() const {
    return "novelfetch resume 1\naddress " + FileAddress(kBook) + "\nvalidator " +
           BookValidators(Book(kBook), false).etag + "\n";
  }
  std::string Whole() const { return BookBytes(Book(kBook)); }

  // Downloads the book into `directory` (the save folder when empty) through the front.
  Told Download(std::string directory = {}) {
    if (directory.empty()) directory = books_.Text();
    const std::int64_t start = TickCount();
    Told told = GetParam() == Front::kCommandLine ? FromCommandLine(directory)
                                                  : FromWindow(directory, nullptr);
    EXPECT_LT(TickCount() - start, kHangBoundMs);
    return told;
  }

  Told FromCommandLine(const std::string& directory) const {
    const ProgramRun run = RunNovelfetch(CommandLine(directory));
    return {run.status, run.err, "", run.out};
  }

  std::vector<std::string> CommandLine(const std::string& directory) const {
    return {"download", FileAddress(kBook), GbkToUtf8(std::string(kBook)),
            "--dir",    directory,          "--stall-seconds",
            "1",        "--max-book-mb",    std::to_string(maxBookMB_)};
  }

  // "下载" on the panel (the book as its selected row) or in the dialog (filled in); `during`
  // runs on the window thread every 20 ms while the download runs.
  Told FromWindow(const std::string& directory, const std::function<void()>& during) {
    const size_t noticedBefore = notices_.Seen().size();
    QTimer tick;
    if (during) {
      tick.callOnTimeout(during);
      tick.start(20);
    }
    if (GetParam() == Front::kPanel) {
      SetControlText(kDownloadPanel, kPanelDirectoryBox, directory);
      const int row = AddRow(kDownloadPanel, kPanelList);
      SetCell(kDownloadPanel, kPanelList, row, 0, kBook);
      SetCell(kDownloadPanel, kPanelList, row, 1, FileAddress(kBook));
      SetSelectedRow(kDownloadPanel, kPanelList, row);
      Click(kDownloadPanel, kPanelDownloadButton);
    } else {
      LoadWindow(kNewDownloadDialog, kMainWindow);
      SetControlText(kNewDownloadDialog, kDialogAddressBox, FileAddress(kBook));
      SetControlText(kNewDownloadDialog, kDialogNameBox, kBook);
      SetControlText(kNewDownloadDialog, kDialogDirectoryBox, directory);
      Click(kNewDownloadDialog, kDialogDownloadButton);
    }
    tick.stop();
    Told told;
    const std::vector<std::string> notices = NoticeTexts();
    EXPECT_LE(notices.size(), noticedBefore + 1);
    if (notices.size() > noticedBefore) told.said = notices.back();
    // The line may be cut to fit; its tooltip holds it whole.
    told.line = FromQString(FindControl(kDownloadPanel, kPanelProgressLabel)->toolTip());
    // Either way the windows are usable again.
    EXPECT_TRUE(IsEnabled(kDownloadPanel, kPanelDownloadButton));
    EXPECT_TRUE(IsEnabled(kMainWindow, kMainSearchButton));
    return told;
  }

  // Expects a failure told in these words: `window` in the notice and on the line,
  // `commandLine` inside the one line on stderr, with status 1.
  void ExpectFailure(const Told& told, const std::string& window, const std::string& commandLine) {
    if (GetParam() == Front::kCommandLine) {
      EXPECT_EQ(told.status, 1);
      EXPECT_EQ(told.out, "");
      EXPECT_TRUE(told.said.starts_with("novelfetch: ")) << told.said;
      EXPECT_NE(told.said.find(commandLine), std::string::npos) << told.said;
      EXPECT_EQ(std::count(told.said.begin(), told.said.end(), '\n'), 1) << told.said;
    } else {
      EXPECT_EQ(told.said, window);
      EXPECT_EQ(told.line, window);
      if (GetParam() == Front::kDialog) {
        EXPECT_TRUE(IsLoaded(kNewDownloadDialog));
      }
    }
  }

  void ExpectSaved(const Told& told, const std::string& directory) {
    if (GetParam() == Front::kCommandLine) {
      EXPECT_EQ(told.status, 0) << told.said;
      EXPECT_EQ(told.said, "");
      EXPECT_EQ(told.out, directory + BookFile() + "\n");
    } else {
      EXPECT_EQ(told.said, "");
      EXPECT_TRUE(told.line.starts_with(std::string(kPanelSavedPrefix) + directory +
                                        std::string(kBook) + ".txt · 共 "))
          << told.line;
      EXPECT_TRUE(ControlText(kDownloadPanel, kPanelProgressLabel).starts_with(kPanelSavedPrefix));
    }
  }

  // The save folder as it must be: the earlier copy, and what else the row names.
  Disk WithCopy(Disk others = {}) const {
    others[BookFile()] = std::string(kEarlierCopy);
    return others;
  }

  void ExpectFolder(const Disk& expected) const {
    const Disk disk = DiskOf(books_.Native());
    EXPECT_TRUE(disk == expected) << "has:\n" << Paths(disk) << "expected:\n" << Paths(expected);
  }

  // The part as it stands, checked to be a start of the book no longer than `most`.
  std::string PartSoFar(std::uint64_t most) const {
    const std::string part = TestFolder::Read(books_.Native() / PartFile());
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), most);
    EXPECT_TRUE(part == Whole().substr(0, part.size())) << "the part is no start of the book";
    return part;
  }

  TestFolder outside_;
  Disk outsideBefore_;
  WebSettings saved_;
  int maxBookMB_ = 1;
};

// --- links a neighbour planted ---

TEST_P(DownloadFaultRows, ALinkAtTheBookIsReplacedByTheBook) {
  fs::create_symlink(outside_.Native() / "file", books_.Native() / BookFile());
  ExpectSaved(Download(), books_.Text());
  ExpectFolder({{BookFile(), Whole()}});
}

TEST_P(DownloadFaultRows, ALinkAtThePartIsRemovedNotFollowed) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  fs::create_symlink(outside_.Native() / "file", books_.Native() / PartFile());
  ExpectSaved(Download(), books_.Text());
  ExpectFolder({{BookFile(), Whole()}});
}

TEST_P(DownloadFaultRows, ALinkAtTheResumeRecordIsReplacedNotFollowed) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  fs::create_symlink(outside_.Native() / "file", books_.Native() / RecordFile());
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  Download();
  // The record the broken transfer kept took the link's place.
  ExpectFolder(
      WithCopy({{PartFile(), Whole().substr(0, kBookBytes / 2)}, {RecordFile(), Record()}}));
}

// --- what the server does ---

TEST_P(DownloadFaultRows, ATricklingServerStallsAndItsPartIsKept) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  Switch([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 200; });
  const Told told = Download();
  ExpectFailure(told, "下载失败：服务器停止发送数据（1秒内收到不足1 KB），再次下载时续传",
                "(the server stopped sending: received fewer than 1024 bytes in 1 s); the same "
                "download again resumes it");
  const std::string part = PartSoFar(1024);
  ExpectFolder(WithCopy({{PartFile(), part}, {RecordFile(), Record()}}));
}

TEST_P(DownloadFaultRows, AnEndlessBodyEndsAtTheSizeLimitAndKeepsNothing) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  Switch([](DemoSiteOptions& o) { o.endlessBody = true; });
  ExpectFailure(Download(), "下载失败：小说超过大小上限（1 MB）",
                "(the book is larger than the limit of 1 MB)");
  ExpectFolder(WithCopy());
}

TEST_P(DownloadFaultRows, AWebPageIsRefusedAndKeepsNothing) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  Switch([](DemoSiteOptions& o) { o.htmlInsteadOfText = true; });
  ExpectFailure(Download(), "下载失败：服务器返回的是网页，不是小说文本",
                "(the server sent a web page, not the book's text)");
  ExpectFolder(WithCopy());
}

TEST_P(DownloadFaultRows, ABrokenTransferKeepsItsPartAndTheNextOneFetchesOnlyTheRest) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  ExpectFailure(Download(), "下载失败：连接中断，没有收全，再次下载时续传",
                "(the answer was cut short");
  const std::uint64_t half = kBookBytes / 2;
  ExpectFolder(WithCopy({{PartFile(), Whole().substr(0, half)}, {RecordFile(), Record()}}));

  ExpectSaved(Download(), books_.Text());
  const DemoFileRequest resumed = demo_.FileRequests().back();
  EXPECT_EQ(resumed.range, "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(resumed.ifRange, BookValidators(Book(kBook), false).etag);
  EXPECT_EQ(resumed.status, 206);
  EXPECT_EQ(resumed.bodyBytes, kBookBytes - half);
  ExpectFolder({{BookFile(), Whole()}});
}

// The same with 200 MB, as a reader on a flaky line meets it.
TEST_P(DownloadFaultRows, ATwoHundredMegabyteBookBrokenHalfWayIsFinishedFromItsHalf) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // Every byte through a sanitizer's checks: the row would time the sanitizer, not the
  // program. The 256 KiB row above runs the same path under them.
  GTEST_SKIP() << "200 MB is too slow under a sanitizer";
#endif
  Limit(1024);
  SetBookSize(kTwoHundredMegabytes);
  Switch([](DemoSiteOptions& o) { o.dropOnce = true; });
  Download();
  const std::uint64_t half = kTwoHundredMegabytes / 2;
  EXPECT_EQ(fs::file_size(books_.Native() / PartFile()), half);
  ExpectSaved(Download(), books_.Text());
  const DemoFileRequest resumed = demo_.FileRequests().back();
  EXPECT_EQ(resumed.range, "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(resumed.status, 206);
  EXPECT_EQ(resumed.bodyBytes, kTwoHundredMegabytes - half);
  EXPECT_EQ(books_.Entries(), std::vector<std::string>{BookFile()});
  EXPECT_EQ(fs::file_size(books_.Native() / BookFile()), kTwoHundredMegabytes);
}

// --- the disk ---

TEST_P(DownloadFaultRows, AFullDiskSaysSoAndKeepsNothing) {
  const fs::path small = books_.Native() / "small";
  const SmallDisk disk(small, 64 * 1024);
  if (!disk.Why().empty()) GTEST_SKIP() << disk.Why();
  std::ofstream(small / BookFile(), std::ios::binary) << kEarlierCopy;
  const std::string directory = PathText(small) + "/";
  const Told told = Download(directory);
  ExpectFailure(told, "保存失败：磁盘空间不足",
                "cannot write " + directory + BookFile() + " (no space left on the disk)");
  ExpectFolder({{"small", "<folder>"}, {"small/" + BookFile(), std::string(kEarlierCopy)}});
}

// --- the reader stops it ---

TEST_P(DownloadFaultRows, AStoppedDownloadKeepsItsPartAndNoOtherFile) {
  books_.Write(BookFile(), std::string(kEarlierCopy));
  Switch([](DemoSiteOptions& o) { o.downloadBytesPerSecond = 128 * 1024; });
  // Stopped once some of the book has gone out, well before the end (two seconds).
  auto partWay = [this] {
    const std::vector<DemoFileRequest> requests = demo_.FileRequests();
    return !requests.empty() && requests.back().bytesSent >= 32 * 1024;
  };
  if (GetParam() == Front::kCommandLine) {
    QProcess process;
    const std::vector<std::string> words = CommandLine(books_.Text());
    QStringList arguments;
    for (const std::string& word : words) arguments << QString::fromStdString(word);
    process.start(NOVELFETCH_PROGRAM, arguments);
    ASSERT_TRUE(process.waitForStarted());
    const std::int64_t start = TickCount();
    while (!partWay() && TickCount() - start < kHangBoundMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);  // Ctrl-C
    ASSERT_TRUE(process.waitForFinished(kHangBoundMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "novelfetch: the download of " + FileAddress(kBook) +
                  " was stopped; the same download again resumes it\n");
  } else {
    bool clicked = false;
    const Told told = FromWindow(books_.Text(), [&] {
      if (clicked || !partWay()) return;
      clicked = true;
      PostClick(GetParam() == Front::kPanel ? kDownloadPanel : kNewDownloadDialog,
                GetParam() == Front::kPanel ? kPanelCancelButton : kDialogCancelButton);
    });
    EXPECT_TRUE(clicked);
    EXPECT_EQ(told.said, "");
    EXPECT_EQ(told.line, "下载已取消，再次下载时续传");
  }
  const std::string part = PartSoFar(kBookBytes);
  ExpectFolder(WithCopy({{PartFile(), part}, {RecordFile(), Record()}}));
}

INSTANTIATE_TEST_SUITE_P(Fronts, DownloadFaultRows,
                         ::testing::Values(Front::kCommandLine, Front::kPanel, Front::kDialog),
                         [](const auto& info) { return FrontName(info.param); });

}  // namespace
