// The command line, run as the real program against a demo site started in the test process
// (or its own with --demo): output, files written and exit status of every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "demo/demo_catalogue.h"
#include "demo/demo_site.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_folder.h"
#include "text/bytes.h"
#include "text/code_page.h"

namespace {

namespace fs = std::filesystem;

// Scans the catalogue in order for an exact name match; returns the first match, or nullptr when
// there is none.
const DemoBook* FindBook(const std::vector<DemoBook>& books, const std::string& name) {
  for (const DemoBook& book : books) {
    if (book.name == name) return &book;
  }
  return nullptr;
}

std::string FileBytes(const fs::path& file) { return TestFolder::Read(file); }

// The bytes the demo serves for `book`, as a string so they can be compared with a saved file's
// contents.
std::string ServedBytes(const DemoBook& book) {
  return std::string(BytesView(DemoBookBytes(book)));
}

// Each test starts its own demo site and its own TestFolder, and caches the site's catalogue so
// books can be looked up by name.
class CommandLineOnDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_.Start());
    books_ = demo_.Catalogue();
  }

  // Runs novelfetch with both hosts on the demo site (the options after the command).
  ProgramRun Run(std::vector<std::string> arguments) {
    // Appended after the command's own arguments; this works because common options may also stand
    // after the command.
    arguments.insert(arguments.end(), {"--site", Host(), "--file-host", Host()});
    return RunNovelfetch(arguments);
  }

  std::string Host() const { return demo_.HostPort(); }

  // A missing name fails the test but still returns the catalogue's first book, so the caller can
  // go on without a null reference.
  const DemoBook& Book(std::u8string_view name) const {
    const DemoBook* book = FindBook(books_, U8(name));
    EXPECT_NE(book, nullptr);
    return book ? *book : books_.front();
  }

  // The row as the terminal shows it: the site's own UTF-8 cells, TAB-separated.
  std::string ShownLine(const DemoBook& book) const {
    // The page address is built from pageId, and the size is written the way DemoSizeText writes
    // it, so the line matches the program's output byte for byte.
    return book.name + "\t" + book.author + "\t" + book.intro + "\thttp://" + Host() + "/txt/" +
           book.pageId + ".html\t" + DemoSizeText(book.size) + "\t" + book.date + "\n";
  }

  // Changing the options changes the books, so the catalogue is read again.
  void UseHostileNames() {
    DemoSiteOptions options = demo_.Options();
    options.hostileNames = true;
    ASSERT_TRUE(demo_.SetOptions(options));
    books_ = demo_.Catalogue();
  }

  // A folder inside the test's folder, with its path as --dir takes it.
  std::string Inner(const std::string& name = "inner") const {
    // create_directories does nothing when the folder already exists. The trailing "/" makes the
    // result the exact prefix of the paths the program prints.
    fs::create_directories(folder_.Native() / name);
    return (folder_.Native() / name).string() + "/";
  }

  DemoSite demo_;
  TestFolder folder_;
  std::vector<DemoBook> books_;
};

// search

using CliSearch = CommandLineOnDemo;

// "游" matches 西游记 and 老残游记, and they must come out in that order.
TEST_F(CliSearch, PrintsOneLinePerResultInMatchOrder) {
  const ProgramRun run = Run({"search", U8(u8"游")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ShownLine(Book(u8"西游记")) + ShownLine(Book(u8"老残游记")));
  EXPECT_EQ(run.err, "");
}

// The last order leaves out --file-host, and the result is the same because printing the rows
// needs only the novel site. Each failure shows the first two arguments to tell the orders apart.
TEST_F(CliSearch, CommonOptionsStandBeforeOrAfterTheCommand) {
  const std::string expected = ShownLine(Book(u8"西游记"));
  const std::string keyword = U8(u8"西游");
  const std::vector<std::vector<std::string>> orders = {
      {"--site", Host(), "--file-host", Host(), "search", keyword},
      {"search", keyword, "--site", Host(), "--file-host", Host()},
      {"--site", Host(), "search", "--file-host", Host(), keyword},
      {"--attempts", "3", "search", keyword, "--site", Host()},
  };
  for (const std::vector<std::string>& arguments : orders) {
    const ProgramRun run = RunNovelfetch(arguments);
    EXPECT_EQ(run.status, 0) << arguments[0] << " " << arguments[1] << ": " << run.err;
    EXPECT_EQ(run.out, expected) << arguments[0] << " " << arguments[1];
  }
}

// In "evil\r\nname" the CR and the LF each become a space, giving "evil  name" with two spaces.
// Only the name at the start of the expected line is swapped for it.
TEST_F(CliSearch, LinesWriteTabsAndLineBreaksInACellAsSpaces) {
  UseHostileNames();
  const ProgramRun run = Run({"search", "name"});
  EXPECT_EQ(run.status, 0) << run.err;
  const DemoBook& book = Book(u8"evil\r\nname");
  std::string line = ShownLine(book);
  line.replace(0, book.name.size(), "evil  name");
  EXPECT_EQ(run.out, line);
}

// "evil" matches three books, with page ids 9001, 9002 and 9005. In JSON the backslashes are
// doubled and CR LF is written as \r\n; rows are separated by ",\n  " and wrapped in "[\n" …
// "\n]\n".
TEST_F(CliSearch, JsonGivesEachCellAsItStands) {
  UseHostileNames();
  const ProgramRun run = Run({"search", "evil", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  const DemoBook& book = Book(u8"../../evil");
  const std::string rest =
      "\", \"" + book.author + "\", \"" + book.intro + "\", \"http://" + Host() + "/txt/";
  const std::string tail = ".html\", \"" + DemoSizeText(book.size) + "\", \"2021-12-12\"]";
  EXPECT_EQ(run.out, "[\n  [\"../../evil" + rest + "9001" + tail + ",\n  [\"..\\\\..\\\\evil" +
                         rest + "9002" + tail + ",\n  [\"evil\\r\\nname" + rest + "9005" + tail +
                         "\n]\n");
}

// A JSON parser's verdict on `json`, which must also be valid UTF-8; "" when it parses.
std::string JsonParserComplaint(const std::string& json) {
  // decode() fails on bytes that are not UTF-8 and json.loads fails on bad JSON; either makes
  // python3 exit nonzero, with the reason on stderr. When python3 cannot start, a non-empty
  // complaint is returned, so the test fails instead of passing unchecked.
  QProcess python;
  python.start("python3", {"-c", "import json, sys; json.loads(sys.stdin.buffer.read().decode())"});
  if (!python.waitForStarted()) return "no python3 to check with";
  python.write(json.data(), static_cast<qint64>(json.size()));
  python.closeWriteChannel();
  python.waitForFinished(kProgramGiveUpMs);
  if (python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0) return "";
  return python.readAllStandardError().toStdString();
}

// Status 0 shows the empty keyword still gives results, so there is output for the parser to
// check.
TEST_F(CliSearch, JsonParsesEvenWhenThePageHoldsBytesThatAreNotUtf8) {
  DemoSiteOptions options = demo_.Options();
  options.invalidUtf8 = true;
  options.hostileNames = true;
  ASSERT_TRUE(demo_.SetOptions(options));
  const ProgramRun run = Run({"search", "", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(JsonParserComplaint(run.out), "");
}

// No match gives status 1, nothing on stdout, and the keyword quoted on stderr.
TEST_F(CliSearch, NoResultGives1) {
  const ProgramRun run = Run({"search", U8(u8"没有这本书")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, U8(u8"novelfetch: no result for \"没有这本书\"\n"));
}

// With --attempts 2 the message names the host and the number of attempts, then gives libcurl's
// reason in parentheses.
TEST_F(CliSearch, ARefusingSiteGives1AfterTheAttempts) {
  ASSERT_TRUE(demo_.SetRefusing(true));
  const ProgramRun run = Run({"search", U8(u8"西游"), "--attempts", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The last attempt's failure in libcurl's words follows.
  EXPECT_TRUE(run.err.starts_with("novelfetch: no answer from " + Host() +
                                  " after 2 attempts (could not connect to the server: "))
      << run.err;
  EXPECT_TRUE(run.err.ends_with(")\n")) << run.err;
}

// The demo answers the first search with an empty page, so the program must post a second time;
// both posts are counted.
TEST_F(CliSearch, EmptyAnswersAreTriedAgain) {
  demo_.SetEmptySearchAnswers(1);
  const ProgramRun run = Run({"search", U8(u8"西游")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ShownLine(Book(u8"西游记")));
  EXPECT_EQ(demo_.SearchPostCount(), 2);
}

// Without a site: the placeholder host is never searched, and the user is told what to do.

struct NoSiteCase {
  std::string label;
  std::vector<std::string> arguments;
};

void PrintTo(const NoSiteCase& value, std::ostream* out) { *out << value.label; }

class CliWithoutSite : public ::testing::TestWithParam<NoSiteCase> {};

// The file sets only StartPage, so NovelHost keeps its placeholder default. Every command then
// exits 1 with advice that names the --config path appended here.
TEST_P(CliWithoutSite, Gives1WithTheAdviceAndSearchesNothing) {
  TestFolder folder;
  folder.Write("novelfetch.ini", "[Site]\nStartPage=\n");
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.end(), {"--config", (folder.Native() / "novelfetch.ini").string()});
  const ProgramRun run = RunNovelfetch(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "novelfetch: no novel site is set: put NovelHost=HOST under [Site] in " +
                         (folder.Native() / "novelfetch.ini").string() +
                         " (or give --site HOST), or try it on the built-in demo site with "
                         "novelfetch --demo\n");
}

// The label names each instantiated test.
INSTANTIATE_TEST_SUITE_P(Commands, CliWithoutSite,
                         ::testing::Values(NoSiteCase{"search", {"search", "x"}},
                                           NoSiteCase{"get", {"get", "x"}},
                                           NoSiteCase{"check_site", {"check-site"}}),
                         [](const ::testing::TestParamInfo<NoSiteCase>& info) {
                           return info.param.label;
                         });

// address and resolve

using CliAddress = CommandLineOnDemo;

// The address is the file host, then /d/file/p/txt/, the year from the date (2015), "/", the
// percent-encoded name and ".txt". The second check ties it to the path the demo itself serves.
TEST_F(CliAddress, ComputesTheFileServerAddressFromNameAndDate) {
  const ProgramRun run = Run({"address", U8(u8"西游记"), "2015-03-12"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "http://" + Host() + "/d/file/p/txt/2015/%E8%A5%BF%E6%B8%B8%E8%AE%B0.txt\n");
  EXPECT_EQ(run.out, "http://" + Host() + DemoBookFilePath(Book(u8"西游记")) + "\n");
}

// Each of these date forms is rejected with status 1 and a message containing "no year", even
// "2015", which holds only a year.
TEST_F(CliAddress, ADateWithoutAYearGives1) {
  for (const char* date : {"2015", "2015-03", "-03-12"}) {
    const ProgramRun run = Run({"address", U8(u8"西游记"), date});
    EXPECT_EQ(run.status, 1) << date;
    EXPECT_EQ(run.out, "") << date;
    EXPECT_NE(run.err.find("no year"), std::string::npos) << date << ": " << run.err;
  }
}

// resolve reads the book's page to find the file address. The link is found although its name
// differs from the argument in letter case.
TEST_F(CliAddress, ResolveReadsTheAddressFromTheSitesPages) {
  // The site's link spells this name in other letter case.
  const DemoBook& book = Book(u8"Peach Blossom Spring");
  const std::string page = "http://" + Host() + "/txt/" + book.pageId + ".html";
  const ProgramRun run = Run({"resolve", page, book.name});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "http://" + Host() + DemoBookFilePath(book) + "\n");
}

TEST_F(CliAddress, ResolveWithoutALinkOnThePagesGives1) {
  const ProgramRun run = Run({"resolve", "http://" + Host() + "/txt/none.html", "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no download address"), std::string::npos) << run.err;
}

// download

using CliDownload = CommandLineOnDemo;

// The folder is given without its trailing "/"; the printed path has one. The file holds the
// served bytes unchanged.
TEST_F(CliDownload, SavesTheBytesServedAsDirNameTxtAndPrintsThePath) {
  const DemoBook& book = Book(u8"红楼梦");
  const std::string dir = Inner();
  // The folder without its final separator gets one.
  const ProgramRun run = Run({"download", demo_.Url(DemoBookFilePath(book)), book.name, "--dir",
                              dir.substr(0, dir.size() - 1)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir + book.name + ".txt\n");
  EXPECT_EQ(FileBytes(dir + book.name + ".txt"), ServedBytes(book));
}

// Both the real file path and an unknown path answer 404. The error names the address and the
// status. The earlier copy keeps its content and stays the folder's only entry, so no partial or
// temporary file is left.
TEST_F(CliDownload, AFailedDownloadLeavesTheExistingFileAlone) {
  const DemoBook& book = Book(u8"红楼梦");
  const std::string dir = Inner();
  std::ofstream(dir + book.name + ".txt", std::ios::binary) << "an earlier copy";
  DemoSiteOptions options = demo_.Options();
  options.downloadStatus = 404;
  ASSERT_TRUE(demo_.SetOptions(options));
  for (const std::string& address : {demo_.Url(DemoBookFilePath(book)), demo_.Url("/nothing")}) {
    const ProgramRun run = Run({"download", address, book.name, "--dir", dir});
    EXPECT_EQ(run.status, 1) << address;
    EXPECT_EQ(run.out, "") << address;
    EXPECT_NE(run.err.find("cannot download " + address), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("404"), std::string::npos) << run.err;
  }
  EXPECT_EQ(FileBytes(dir + book.name + ".txt"), "an earlier copy");
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename().string(), book.name + ".txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A refused connection leaves the target folder empty.
TEST_F(CliDownload, AnUnreachableAddressGives1AndWritesNothing) {
  ASSERT_TRUE(demo_.SetRefusing(true));
  const std::string dir = Inner();
  const ProgramRun run = Run({"download", demo_.Url("/d/file/p/txt/x.txt"), "x", "--dir", dir});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fs::is_empty(dir));
}

// Every hostile name is reduced to a file directly inside `dir`. The printed path starts with
// `dir`, its parent is `dir`, and it is a regular file. After all of them, folder_ holds only
// "inner".
TEST_F(CliDownload, HostileNamesStayInsideTheFolder) {
  const std::string address = demo_.Url(DemoBookFilePath(Book(u8"红楼梦")));
  const std::string dir = Inner();
  const std::vector<std::string> names = {"../../evil", "..\\..\\evil", "/etc/passwd",
                                          "a:b*c?",     "evil\r\nname", U8(u8"../书/名")};
  for (const std::string& name : names) {
    const ProgramRun run = Run({"download", address, name, "--dir", dir});
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    ASSERT_EQ(run.out.substr(0, dir.size()), dir) << run.out;
    const fs::path written = run.out.substr(0, run.out.size() - 1);
    EXPECT_EQ(written.parent_path().string() + "/", dir) << run.out;
    EXPECT_TRUE(fs::is_regular_file(written)) << run.out;
  }
  // Nothing beside the folder.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"inner"});

  // These names leave nothing usable once reduced, so download exits 1 instead of writing.
  for (const char* unusable : {"..", ".", " "}) {
    const ProgramRun run = Run({"download", address, unusable, "--dir", dir});
    EXPECT_EQ(run.status, 1) << unusable;
    EXPECT_NE(run.err.find("no usable file name"), std::string::npos) << run.err;
  }
}

// get

using CliGet = CommandLineOnDemo;

// Each mode and book pair gets its own folder, so one run's file cannot stand in for another's.
TEST_F(CliGet, BothModesSaveTheBytesTheFileServerServes) {
  // "南汉刘䶮传" has a character code page 936 lacks, in its name and its address.
  for (const DemoBook* book :
       {&Book(u8"西游记"), &Book(u8"Peach Blossom Spring"), &Book(u8"南汉刘䶮传")}) {
    for (const char* mode : {"1", "2"}) {
      const std::string dir = Inner(std::string("mode") + mode + book->pageId);
      const ProgramRun run = Run({"get", book->name, "--mode", mode, "--dir", dir});
      EXPECT_EQ(run.status, 0) << mode << ": " << run.err;
      EXPECT_EQ(run.out, dir + book->name + ".txt\n") << mode;
      EXPECT_EQ(FileBytes(dir + book->name + ".txt"), ServedBytes(*book)) << mode;
    }
  }
}

// The format step: the EPUB with its chapters in JSON, UTF-8 text in the script asked for, and
// a book with a chapter missing and one repeated said so on stderr.
TEST_F(CliGet, SavesInTheFormatAskedForAndCountsTheChapters) {
  const std::string dir = Inner();
  ProgramRun run = Run({"get", U8(u8"聊斋"), "--format", "epub", "--json", "--dir", dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string epub = dir + U8(u8"聊斋志异.epub");
  EXPECT_EQ(run.out, "{\"path\": \"" + epub +
                         "\", \"bytes\": " + std::to_string(FileBytes(epub).size()) +
                         ", \"format\": \"epub\", \"chapters\": {\"count\": 5, \"missing\": [3], "
                         "\"duplicated\": [4]}}\n");
  EXPECT_EQ(FileBytes(epub).substr(30, 28), "mimetypeapplication/epub+zip");

  run = Run({"get", U8(u8"聊斋"), "--format", "utf8", "--dir", dir});
  const std::string text = dir + U8(u8"聊斋志异.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, text + "\n");
  EXPECT_EQ(run.err, "novelfetch: warning: " + text + ": 5 chapters; missing 3; repeated 4\n");
  // With --format utf8 the saved text is the served bytes converted from GBK.
  EXPECT_EQ(FileBytes(text), GbkToUtf8(ServedBytes(Book(u8"聊斋志异"))));

  const DemoBook& rare = Book(u8"南汉刘䶮传");
  // The rare book goes through the download command. "南漢" shows the traditional script was used,
  // and no '?' shows the character outside code page 936 survived.
  run = Run({"download", demo_.Url(DemoBookFilePath(rare)), rare.name, "--format", "utf8",
             "--script", "traditional", "--dir", dir});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string traditional = FileBytes(dir + rare.name + ".txt");
  EXPECT_NE(traditional.find(U8(u8"南漢")), std::string::npos);
  EXPECT_EQ(traditional.find('?'), std::string::npos);  // no character lost on the way
  // Nothing was written outside the target folder.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"inner"});
}

// --pick counts from 1, so 2 takes the second result of "游", 老残游记.
TEST_F(CliGet, TakesTheResultPicked) {
  const std::string dir = Inner();
  const ProgramRun run = Run({"get", U8(u8"游"), "--pick", "2", "--dir", dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir + U8(u8"老残游记.txt\n"));
  EXPECT_EQ(FileBytes(dir + U8(u8"老残游记.txt")), ServedBytes(Book(u8"老残游记")));
}

// Asking for result 3 of 2 exits 1 before anything is downloaded, so the folder stays empty.
TEST_F(CliGet, APickBeyondTheResultsGives1) {
  const std::string dir = Inner();
  const ProgramRun run = Run({"get", U8(u8"游"), "--pick", "3", "--dir", dir});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, U8(u8"novelfetch: no result 3: the search for \"游\" gave 2 results\n"));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(CliGet, AFailedDownloadGives1AndLeavesTheExistingFileAlone) {
  const std::string dir = Inner();
  std::ofstream(dir + U8(u8"西游记.txt"), std::ios::binary) << "kept";
  DemoSiteOptions options = demo_.Options();
  options.downloadStatus = 404;
  ASSERT_TRUE(demo_.SetOptions(options));
  // Both modes fail on the 404, and neither one touches the existing file or adds another.
  for (const char* mode : {"1", "2"}) {
    const ProgramRun run = Run({"get", U8(u8"西游"), "--mode", mode, "--dir", dir});
    EXPECT_EQ(run.status, 1) << mode;
    EXPECT_EQ(run.out, "") << mode;
  }
  EXPECT_EQ(FileBytes(dir + U8(u8"西游记.txt")), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CliGet, HostileNamesFromTheSiteStayInsideTheFolder) {
  UseHostileNames();
  const std::string dir = Inner();
  // All three hostile results are downloaded in mode 2, and each lands directly in `dir`.
  for (const char* pick : {"1", "2", "3"}) {
    const ProgramRun run = Run({"get", "evil", "--pick", pick, "--mode", "2", "--dir", dir});
    ASSERT_EQ(run.status, 0) << pick << ": " << run.err;
    const fs::path written = run.out.substr(0, run.out.size() - 1);
    EXPECT_EQ(written.parent_path().string() + "/", dir) << run.out;
    EXPECT_TRUE(fs::is_regular_file(written)) << run.out;
  }
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"inner"});
}

TEST_F(CliGet, ChineseFolderNamesSurviveTheTerminal) {
  // The UTF-8 folder name, passed as an argument, must reach the file system as the same folder.
  const std::string dir = Inner(U8(u8"书库"));
  const ProgramRun run = Run({"get", U8(u8"红楼"), "--dir", dir});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dir + U8(u8"红楼梦.txt\n"));
  EXPECT_EQ(FileBytes(dir + U8(u8"红楼梦.txt")), ServedBytes(Book(u8"红楼梦")));
}

TEST_F(CliGet, TheFolderDefaultsToTheSavedDirectoryElseTheCurrentOne) {
  // The program's settings folder is the folder it lies in.
  const std::string program = ProgramIn(folder_.Native());
  const std::string current = Inner("current");
  const std::vector<std::string> arguments = {"get",  U8(u8"红楼"),  "--site",
                                              Host(), "--file-host", Host()};
  // With no settings file beside the program, the file goes to the working directory passed to
  // RunProgramAt.
  ProgramRun run = RunProgramAt(program, arguments, current);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, current + U8(u8"红楼梦.txt\n"));
  EXPECT_TRUE(fs::is_regular_file(current + U8(u8"红楼梦.txt")));

  // The windows' save directory, kept in code page 936.
  const std::string saved = Inner(U8(u8"保存"));
  // Once the settings file names a save folder under [Catalog], the same command saves there
  // instead of to the working directory.
  folder_.Write("To configure.ini", "[Catalog]\nCatalog=" + folder_.Text() + "保存/\n");
  run = RunProgramAt(program, arguments, current);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, saved + U8(u8"红楼梦.txt\n"));
  EXPECT_EQ(FileBytes(saved + U8(u8"红楼梦.txt")), ServedBytes(Book(u8"红楼梦")));
}

// --demo

TEST(CliDemoOption, ServesEveryCommandFromTheProgramsOwnDemoSite) {
  // --demo may stand before the command or after it. The program then starts its own site, so
  // addresses begin with the loopback host, and both get modes save the served bytes.
  TestFolder folder;
  const std::vector<DemoBook> books = DemoCatalogue();
  const DemoBook* book = FindBook(books, U8(u8"红楼梦"));
  ASSERT_NE(book, nullptr);

  ProgramRun run = RunNovelfetch({"--demo", "search", U8(u8"红楼")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, book->name.size() + 1), book->name + "\t");

  run = RunNovelfetch({"address", book->name, book->date, "--demo"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 17), "http://127.0.0.1:");

  for (const char* mode : {"1", "2"}) {
    run = RunNovelfetch({"--demo", "get", book->name, "--mode", mode, "--dir", folder.Text()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, folder.Text() + book->name + ".txt\n");
    EXPECT_EQ(FileBytes(folder.Text() + book->name + ".txt"), ServedBytes(*book));
  }
}

// usage

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class CliUsageError : public ::testing::TestWithParam<UsageCase> {};

// Usage errors exit 2, unlike failures on the site, which exit 1. Nothing goes to stdout, and
// stderr points to --help.
TEST_P(CliUsageError, Gives2AndAHelpLine) {
  const ProgramRun run = RunNovelfetch(GetParam().arguments);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Run with --help for more information."), std::string::npos) << run.err;
}

// Besides unknown words, an option that belongs to another command, --dir placed before its
// command, and out-of-range values are all usage errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    ::testing::Values(UsageCase{"unknown_command", {"fetch", "x"}},
                      UsageCase{"unknown_option", {"search", "x", "--no-such-option"}},
                      UsageCase{"missing_keyword", {"search"}},
                      UsageCase{"missing_date", {"address", "name"}},
                      UsageCase{"extra_argument", {"resolve", "a", "b", "c"}},
                      UsageCase{"option_of_another_command", {"search", "x", "--dir", "/tmp"}},
                      UsageCase{"dir_before_its_command", {"--dir", "/tmp", "get", "x"}},
                      UsageCase{"mode_3", {"get", "x", "--mode", "3"}},
                      UsageCase{"pick_0", {"get", "x", "--pick", "0"}},
                      UsageCase{"pick_not_a_number", {"get", "x", "--pick", "two"}},
                      UsageCase{"attempts_0", {"--attempts", "0", "search", "x"}},
                      UsageCase{"site_without_value", {"search", "x", "--site"}},
                      UsageCase{"two_commands", {"search", "x", "get", "y"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Help for the program lists every command and common option, and help after a command lists that
// command's argument and options. --version prints the version the build defines.
TEST(CliUsage, HelpListsTheCommandsAndVersionPrintsTheProjectVersion) {
  ProgramRun run = RunNovelfetch({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* word : {"search", "address", "resolve", "download", "get", "--site",
                           "--file-host", "--config", "--ca-file", "--attempts", "--demo"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  run = RunNovelfetch({"get", "--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* word : {"KEYWORD", "--pick", "--mode", "--dir"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  run = RunNovelfetch({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "novelfetch " NOVELFETCH_VERSION "\n");
}

// "get" after search, and "-x" after "--", are taken as keywords. Each run is searched and exits 1
// with "no result for" instead of 2 for a usage error.
TEST(CliUsage, AKeywordMayBeACommandsNameOrStartWithADash) {
  DemoSite demo;
  ASSERT_TRUE(demo.Start());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"search", "get", "--site", demo.HostPort()},
        {"search", "--site", demo.HostPort(), "--", "-x"}}) {
    const ProgramRun run = RunNovelfetch(arguments);
    EXPECT_EQ(run.status, 1) << arguments[1];
    EXPECT_NE(run.err.find("no result for"), std::string::npos) << run.err;
  }
}

}  // namespace
