// The progress line of `download` and `get` on a terminal: its words, how often it is drawn,
// that it is cleared, and that the real program draws it on a terminal and nowhere else.
#include "app/cli/terminal_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "demo/demo_catalogue.h"
#include "demo/demo_site.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_folder.h"
#include "text/bytes.h"

// environ is handed to posix_spawn, so the child runs with the test's own environment.
extern char** environ;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// One expected line: a progress value given as three counts, a speed in bytes per second, and the
// exact text ProgressLineText must return. The label names the case.
struct LineCase {
  const char* label;
  BookProgress progress;
  double bytesPerSecond;
  std::string text;
};

// gtest prints a case by its label instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class ProgressLineWords : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineWords, AreNumbersOnly) {
  EXPECT_EQ(ProgressLineText(GetParam().progress, GetParam().bytesPerSecond), GetParam().text);
}

// Worked numbers. In Everything, 12.5 of 200 MiB is 6.25%, shown as 6. The remaining 187.5 MiB at
// 3.5 MiB/s is about 53.6 s, shown as 0:54. In Hours, 4096 MiB at 1 MiB/s is 4096 s, shown as
// 1:08:16. A zero total drops "of" and the percent. A zero speed drops the speed and the time
// left. A non-zero third count adds "resuming: ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineWords,
    ::testing::Values(LineCase{"NothingYet", {0, 0, 0}, 0, "0 B"},
                      LineCase{"TotalUnknown", {1536, 0, 0}, 512, "1.5 KiB  512 B/s"},
                      LineCase{"Everything",
                               {25 * kMiB / 2, 200 * kMiB, 0},
                               3.5 * kMiB,
                               "12.5 MiB of 200.0 MiB  6%  3.5 MiB/s  0:54 left"},
                      LineCase{"NoSpeedYet", {kMiB, 2 * kMiB, 0}, 0, "1.0 MiB of 2.0 MiB  50%"},
                      LineCase{"Hours",
                               {0, 4 * 1024 * kMiB, 0},
                               kMiB,
                               "0 B of 4.0 GiB  0%  1.0 MiB/s  1:08:16 left"},
                      LineCase{"Resuming",
                               {100 * kMiB, 200 * kMiB, 100 * kMiB},
                               0,
                               "resuming: 100.0 MiB of 200.0 MiB  50%"},
                      LineCase{"Done",
                               {2 * kMiB, 2 * kMiB, 0},
                               kMiB,
                               "2.0 MiB of 2.0 MiB  100%  1.0 MiB/s  0:00 left"}),
    [](const auto& info) { return std::string(info.param.label); });

// A terminal that keeps what it was sent, and a clock the test moves.
struct FakeTerminal {
  // Each string handed to the write callback is kept as one entry, so entries count drawings.
  std::vector<std::string> writes;
  // The clock is in milliseconds and starts at an arbitrary non-zero value.
  std::int64_t now = 1000;
  // Both callbacks capture this, so the FakeTerminal must outlive the TerminalProgress it returns.
  TerminalProgress Progress() {
    return TerminalProgress([this](std::string_view bytes) { writes.emplace_back(bytes); },
                            [this] { return now; });
  }
};

TEST(TerminalProgress, RedrawsAtMostTenTimesASecondOverTheLastLine) {
  FakeTerminal terminal;
  TerminalProgress progress = terminal.Progress();
  // The first update is drawn at once, without waiting for the interval.
  progress.Update({0, 3 * kMiB, 0});
  ASSERT_EQ(terminal.writes.size(), 1u);
  EXPECT_EQ(terminal.writes[0], "\r0 B of 3.0 MiB  0%");
  for (int step = 1; step <= 99; ++step) {
    terminal.now += 1;
    // The bytes grow by 1 KiB per step, so each update differs but none is due to be drawn.
    progress.Update({static_cast<std::uint64_t>(step) * 1024, 3 * kMiB, 0});
  }
  EXPECT_EQ(terminal.writes.size(), 1u);  // 99 ms: not yet
  terminal.now += 1;
  progress.Update({kMiB, 3 * kMiB, 0});
  ASSERT_EQ(terminal.writes.size(), 2u);
  // No speed yet: 100 ms are too short to tell.
  EXPECT_EQ(terminal.writes[1], "\r1.0 MiB of 3.0 MiB  33%");
  terminal.now += 100;
  progress.Update({3 * kMiB, 3 * kMiB, 0});
  ASSERT_EQ(terminal.writes.size(), 3u);
  const std::string last = "3.0 MiB of 3.0 MiB  100%  15.0 MiB/s  0:00 left";
  EXPECT_EQ(terminal.writes[2], "\r" + last);
  progress.Clear();
  ASSERT_EQ(terminal.writes.size(), 4u);
  // Clearing writes the last line's length in spaces between two carriage returns, so the cursor
  // ends at the start of a blank line.
  EXPECT_EQ(terminal.writes[3], "\r" + std::string(last.size(), ' ') + "\r");
  progress.Clear();  // nothing drawn since: nothing to clear
  EXPECT_EQ(terminal.writes.size(), 4u);
}

TEST(TerminalProgress, ALongerLineBeforeIsCoveredWithSpaces) {
  FakeTerminal terminal;
  TerminalProgress progress = terminal.Progress();
  // The resuming line is the longer one here, since it carries the "resuming: " prefix and the
  // total.
  progress.Update({100 * kMiB, 200 * kMiB, 100 * kMiB});
  // The extra 100 ms lets the second update pass the limit of ten drawings per second.
  terminal.now += 100;
  progress.Update({100 * kMiB + 1, 0, 0});
  ASSERT_EQ(terminal.writes.size(), 2u);
  const std::string first = terminal.writes[0].substr(1);
  // The shorter second line is padded with spaces up to the first line's length, plus one for its
  // leading \r.
  EXPECT_EQ(terminal.writes[1].size(), first.size() + 1);
  EXPECT_TRUE(terminal.writes[1].starts_with("\r100.0 MiB  "));
}

// --- the real program ---

// What a run with stderr on a terminal left: the exit status, stdout (a pipe) and every byte
// the terminal received.
struct TerminalRun {
  // The status stays -1 when the start fails, or when the child does not exit normally.
  int status = -1;
  std::string out;
  std::string terminal;
};

// Runs the program with stderr on a pseudo-terminal's slave and stdout on a pipe. It reads both
// until each closes or poll gives up, then reaps the child.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  int out[2] = {-1, -1};
  // With O_CLOEXEC, the pipe's own descriptors close in the child at exec. Only the dup2 copy on
  // stdout remains there.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  std::vector<std::string> words = {NOVELFETCH_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv needs writable char pointers. They point into words, which lives until the function
  // returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
  // The child must not hold the master, which only the test reads.
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies of the slave and the pipe's write end at once. Otherwise neither
  // end would report its close when the child exits, and the loop would run until poll timed out.
  close(slave);
  close(out[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    close(master);
    close(out[0]);
    return run;
  }
  // Both ends until each is done: the terminal's master reads EIO once the child has gone.
  pollfd ends[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
  std::string* into[2] = {&run.terminal, &run.out};
  int open = 2;
  // The loop stops once both ends are closed. It also stops when poll times out after
  // kProgramGiveUpMs or fails.
  while (open > 0 && poll(ends, 2, kProgramGiveUpMs) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A closed end has fd -1, which poll ignores.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
  // Ends still open after a timeout are closed here.
  for (const pollfd& end : ends) {
    if (end.fd >= 0) close(end.fd);
  }
  int status = 0;
  // waitpid blocks until the child ends. The exit status is recorded only for a normal exit.
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

TEST(ProgressOnATerminal, IsOneLineRedrawnInPlaceAndClearedAtTheEnd) {
  DemoSiteOptions options;
  options.largeBookBytes = 512 * 1024;
  // 512 KiB at 1 MiB/s takes about half a second. At ten drawings a second, that allows several
  // redraws.
  options.downloadBytesPerSecond = 1024 * 1024;  // half a second
  DemoSite demo(options);
  ASSERT_TRUE(demo.Start());
  DemoBook large;
  for (const DemoBook& book : demo.Catalogue()) {
    // The last generated book in the catalogue is the one downloaded.
    if (book.generated) large = book;
  }
  TestFolder folder;
  const TerminalRun run = RunOnTerminal(
      {"download", demo.Url(DemoBookFilePath(large)), "large", "--dir", folder.Text()});
  EXPECT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(run.out, folder.Text() + "large.txt\n");
  EXPECT_EQ(TestFolder::Read(folder.Native() / "large.txt"),
            std::string(BytesView(DemoBookBytes(large))));
  // Several drawings of one line, each from its start, never a new line, numbers only.
  EXPECT_EQ(run.terminal.find('\n'), std::string::npos) << run.terminal;
  EXPECT_EQ(run.terminal.find('\x1b'), std::string::npos) << run.terminal;
  EXPECT_GE(std::count(run.terminal.begin(), run.terminal.end(), '\r'), 4) << run.terminal;
  EXPECT_NE(run.terminal.find(" of 512.0 KiB  "), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find(" left"), std::string::npos) << run.terminal;
  // Cleared: spaces over the last line, the cursor back at its start.
  ASSERT_GE(run.terminal.size(), 2u);
  EXPECT_EQ(run.terminal.back(), '\r');
  // Searching back from the second-last byte skips the final \r and lands on the \r that opens the
  // clearing. Everything between the two must be spaces.
  const size_t lastDrawing = run.terminal.rfind('\r', run.terminal.size() - 2);
  EXPECT_EQ(run.terminal.find_first_not_of(' ', lastDrawing + 1), run.terminal.size() - 1);
}

TEST(ProgressOnATerminal, IsNotDrawnIntoAPipe) {
  DemoSite demo;
  ASSERT_TRUE(demo.Start());
  const DemoBook book = demo.Catalogue().front();
  TestFolder folder;
  // RunNovelfetch gives stderr a pipe, so no progress line may appear in err.
  const ProgramRun run =
      RunNovelfetch({"download", demo.Url(DemoBookFilePath(book)), "book", "--dir", folder.Text()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

}  // namespace
