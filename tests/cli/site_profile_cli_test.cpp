// Site profiles through the real program: a site built differently, described by --profile,
// through every command; check-site; and a profile the program must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_catalogue.h"
#include "demo/demo_site.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_folder.h"
#include "text/bytes.h"

namespace {

namespace fs = std::filesystem;

// The alternate profile comes from the test data folder whose path the build supplies as
// NF_TEST_DATA.
const std::string kAlternateProfile = std::string(NF_TEST_DATA) + "/alternate_site.ini";

// Each test starts its own demo site serving the alternate markup and picks 红楼梦 as the book to
// expect. Every Run goes through kAlternateProfile, with the demo's address as both the site and
// the file host.
class AlternateSite : public ::testing::Test {
 protected:
  void SetUp() override {
    DemoSiteOptions options;
    options.alternateMarkup = true;
    // The options go in before Start. A false return from either call stops the fixture before any
    // test body runs.
    ASSERT_TRUE(demo_.SetOptions(options));
    ASSERT_TRUE(demo_.Start());
    for (const DemoBook& book : demo_.Catalogue()) {
      if (book.name == U8(u8"红楼梦")) book_ = book;
    }
    // An empty name means the catalogue held no 红楼梦. Every test below compares against that book,
    // so setup stops here.
    ASSERT_FALSE(book_.name.empty());
  }

  ProgramRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--profile", kAlternateProfile, "--site", demo_.HostPort(),
                                       "--file-host", demo_.HostPort()});
    return RunNovelfetch(arguments);
  }

  // What the site prints as the book page's address in its results.
  std::string PageAddress() {
    const ProgramRun run = Run({"search", U8(u8"红楼")});
    // Only the first result row is split; any later rows are ignored.
    const std::string line = run.out.substr(0, run.out.find('\n'));
    std::vector<std::string> cells;
    // Each pass takes the text up to the next tab. When no tab is left, find returns npos and
    // substr clamps to the end of the line, so the last cell is pushed before the break. For
    // example, "a\tb" gives "a" and "b".
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Any other cell count gives "", which the caller asserts against. Empty output is one such
    // case, since it yields one empty cell.
    return cells.size() == 6 ? cells[3] : "";
  }

  DemoSite demo_;
  DemoBook book_;
  TestFolder folder_;
};

TEST_F(AlternateSite, SearchAddressAndResolveWorkThroughTheProfile) {
  const ProgramRun search = Run({"search", U8(u8"红楼")});
  ASSERT_EQ(search.status, 0) << search.err;
  // A row starts with name, author and intro and ends with the date, each separated by tabs.
  EXPECT_TRUE(search.out.starts_with(book_.name + "\t" + book_.author + "\t" + book_.intro + "\t"))
      << search.out;
  EXPECT_TRUE(search.out.ends_with("\t" + book_.date + "\n")) << search.out;

  const ProgramRun address = Run({"address", book_.name, book_.date});
  ASSERT_EQ(address.status, 0) << address.err;
  // Under the alternate profile, the computed address is the file host, a /files/ path with the
  // year (here 2016) and the name percent-encoded byte by byte.
  EXPECT_EQ(address.out,
            "http://" + demo_.HostPort() + "/files/2016/" + "%E7%BA%A2%E6%A5%BC%E6%A2%A6.txt\n");

  const std::string page = PageAddress();
  ASSERT_FALSE(page.empty());
  // The page address is whatever search printed, so only the host of the resolved link is checked.
  const ProgramRun resolve = Run({"resolve", page, book_.name});
  ASSERT_EQ(resolve.status, 0) << resolve.err;
  EXPECT_TRUE(resolve.out.starts_with("http://" + demo_.HostPort() + "/")) << resolve.out;
}

TEST_F(AlternateSite, GetSavesTheBookInBothModes) {
  const std::string served(BytesView(DemoBookBytes(book_)));
  for (const char* mode : {"1", "2"}) {
    const fs::path dir = folder_.Native() / mode;
    fs::create_directory(dir);
    // Each mode saves into its own subfolder, so one mode's file cannot satisfy the other's check.
    // The trailing "/" is part of the --dir value.
    const ProgramRun run = Run({"get", U8(u8"红楼"), "--mode", mode, "--dir", dir.string() + "/"});
    ASSERT_EQ(run.status, 0) << mode << ": " << run.err;
    EXPECT_EQ(TestFolder::Read(dir / (book_.name + ".txt")), served) << mode;
  }
}

TEST_F(AlternateSite, CheckSitePassesEveryStep) {
  const ProgramRun run = Run({"check-site", "--json"});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_TRUE(run.out.starts_with("{\"ok\": true, \"steps\": [")) << run.out;
  // Each of the six steps must appear with "ok": true, not merely its name.
  for (const char* step : {"search", "rows", "computed", "book-page", "download-page", "file"}) {
    EXPECT_NE(run.out.find("{\"name\": \"" + std::string(step) + "\", \"ok\": true"),
              std::string::npos)
        << step << "\n"
        << run.out;
  }
}

TEST_F(AlternateSite, TheBuiltInProfileFailsThereAtTheRowsAndSaysSo) {
  // There is no --profile here, so the built-in profile meets the alternate markup. --attempts 1
  // keeps the failing run to a single try. A failed check exits with 1, whereas a refused profile
  // exits with 2.
  const ProgramRun run = RunNovelfetch({"check-site", "--site", demo_.HostPort(), "--file-host",
                                        demo_.HostPort(), "--attempts", "1"});
  EXPECT_EQ(run.status, 1);
  // The site answers the built-in search path with a page of its own, which holds no row.
  EXPECT_TRUE(run.out.starts_with("ok    search\t")) << run.out;
  EXPECT_NE(run.out.find("FAIL  rows\t"), std::string::npos) << run.out;
  EXPECT_TRUE(run.err.starts_with("novelfetch: the check failed at step rows: ")) << run.err;
}

TEST(CheckSiteOnTheDemo, PassesAllSixStepsAsJson) {
  const ProgramRun run = RunNovelfetch({"--demo", "check-site", "--json"});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_TRUE(run.out.starts_with("{\"ok\": true, \"steps\": [")) << run.out;
  EXPECT_EQ(run.err, "");
  size_t steps = 0;
  // Each search resumes one byte past the previous hit, so no hit is counted twice.
  for (size_t at = run.out.find("\"ok\": true"); at != std::string::npos;
       at = run.out.find("\"ok\": true", at + 1)) {
    ++steps;
  }
  EXPECT_EQ(steps, 7u);  // the whole check and its six steps
}

TEST(BrokenProfile, ExitsWith2NamingTheFileAndTheKey) {
  TestFolder folder;
  // DatePattern has an unclosed parenthesis, and SearchBody uses {query}. Both are faults, and
  // both must be reported.
  folder.Write("broken.ini", "[Site]\nDatePattern=([0-9]+\nSearchBody=q={query}\n");
  const std::string file = folder.Text() + "broken.ini";
  const ProgramRun run = RunNovelfetch({"--profile", file, "search", "x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Each message carries the profile's path and the key at fault, and nothing reaches stdout.
  EXPECT_NE(run.err.find("novelfetch: " + file + ": SearchBody: unknown placeholder {query}"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("novelfetch: " + file + ": DatePattern: the pattern does not compile"),
            std::string::npos)
      << run.err;
}

}  // namespace
