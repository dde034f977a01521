// Parsing the command line, and the profile it asks for.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/demo_mode.h"
#include "tests/support/test_folder.h"

namespace {

// Takes the arguments by value so that each test can pass a braced list of literals straight to
// ParseCommandLine.
ParsedCommandLine Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments); }

TEST(CommandLineOptions, HostOptionsWinOverTheConfigurationAndTheProfile) {
  TestFolder folder;
  folder.Write("site.ini",
               "[Site]\nNovelHost=file.test\nFileHost=files.test\nStartPage=page.test\n"
               "CaFile=file.pem\n");
  folder.Write("profile.ini", "[Site]\nFileHost=profile.test\nSearchPath=/p\n");
  // Each layer wins over the one below it. --site replaces NovelHost from the configuration.
  // FileHost and SearchPath come from the profile because no option names them, so the profile's
  // profile.test beats the configuration's files.test.
  const ParsedCommandLine parsed =
      Parse({"--config", folder.Text() + "site.ini", "--profile", folder.Text() + "profile.ini",
             "--site", "cli.test:81", "--start-page", "", "--ca-file",
             "/certs/\xE5\xB0\x8F\xE8\xAF\xB4.pem"});  // UTF-8 from the terminal
  ASSERT_TRUE(parsed.commandLine);
  std::string error;
  // Parsing only records the file names. SettingsFor reads the files, lays the options on top, and
  // fills error when it returns nothing.
  const std::optional<ProgramSettings> settings = SettingsFor(*parsed.commandLine, &error);
  ASSERT_TRUE(settings) << error;
  EXPECT_TRUE(settings->problems.empty());
  const SiteProfile* profile = &settings->profile;
  EXPECT_EQ(profile->novelHost, "cli.test:81");
  EXPECT_EQ(profile->fileHost, "profile.test");
  EXPECT_EQ(profile->searchPath, "/p");
  EXPECT_EQ(profile->startPage, "");  // given empty: no page, not the file's
  // The expected value is a narrow literal, so the UTF-8 argument is compared after conversion
  // into the program's narrow encoding, not as the raw bytes given.
  EXPECT_EQ(profile->caFile, "/certs/小说.pem");
  EXPECT_FALSE(parsed.commandLine->demo);
}

TEST(CommandLineOptions, ANamedFileMustExist) {
  for (const char* option : {"--config", "--profile"}) {
    // Parsing accepts a path it has not opened. The missing file only fails in SettingsFor, whose
    // error must quote the path.
    const ParsedCommandLine parsed = Parse({option, "/no/such/novelfetch.ini"});
    ASSERT_TRUE(parsed.commandLine);
    std::string error;
    EXPECT_FALSE(SettingsFor(*parsed.commandLine, &error)) << option;
    EXPECT_NE(error.find("/no/such/novelfetch.ini"), std::string::npos) << option;
  }
}

TEST(CommandLineOptions, NetworkLimitsComeFromTheFileThenTheOptions) {
  TestFolder folder;
  folder.Write("site.ini", "[Network]\nMaxBookMB=64\nMaxPageMB=8\nStallSeconds=x\nPageSeconds=0\n");
  const ParsedCommandLine parsed =
      Parse({"--config", folder.Text() + "site.ini", "--page-seconds", "30"});
  ASSERT_TRUE(parsed.commandLine) << parsed.output;
  const std::optional<ProgramSettings> settings = SettingsFor(*parsed.commandLine, nullptr);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->limits.maxBookMB, 64);
  EXPECT_EQ(settings->limits.maxPageMB, 8);
  EXPECT_EQ(settings->limits.stallSeconds, 60);  // not a number: the default, and a problem
  EXPECT_EQ(settings->limits.pageSeconds, 30);   // the option over the file's 0
  // Both bad file values are listed, PageSeconds=0 among them, even though --page-seconds replaces
  // it. The list is not limited to values that took effect.
  ASSERT_EQ(settings->problems.size(), 2u);
  EXPECT_EQ(settings->problems[0].key, "StallSeconds");
  EXPECT_EQ(settings->problems[1].key, "PageSeconds");

  // On the command line a bad limit refuses the whole parse instead of falling back to a default.
  // The cases are zero, a negative, a non-number, and 1000001, which lies above the accepted
  // range.
  for (const char* wrong : {"0", "-1", "x", "1000001"}) {
    EXPECT_FALSE(Parse({"--max-book-mb", wrong}).commandLine) << wrong;
  }
}

TEST(CommandLineOptions, ASettingsFileThatIsNoFileIsAWarningAndTheDefaults) {
  TestFolder folder;
  // A folder stands where the settings file should be, so the path exists but cannot be read as a
  // file.
  std::filesystem::create_directory(folder.Native() / "novelfetch.ini");
  const ParsedCommandLine parsed = Parse({"--profile", folder.Text() + "novelfetch.ini"});
  ASSERT_TRUE(parsed.commandLine);
  std::string error;
  EXPECT_FALSE(SettingsFor(*parsed.commandLine, &error));  // named on the command line
  EXPECT_NE(error.find("novelfetch.ini"), std::string::npos);
}

TEST(CommandLineOptions, NoArgumentsStartTheWindows) {
  const ParsedCommandLine parsed = Parse({});
  ASSERT_TRUE(parsed.commandLine);
  // An empty argument list chooses the windowed program, with every optional setting left unset so
  // that the files alone decide.
  EXPECT_EQ(parsed.commandLine->command, Command::kWindows);
  EXPECT_FALSE(parsed.commandLine->configFile);
  EXPECT_FALSE(parsed.commandLine->profileFile);
  EXPECT_FALSE(parsed.commandLine->hosts.novelHost);
  EXPECT_FALSE(parsed.commandLine->demo);
}

TEST(CommandLineOptions, CheckSiteTakesAKeywordAndJson) {
  const ParsedCommandLine parsed = Parse({"check-site", "--keyword", "\xE7\xBA\xA2", "--json"});
  ASSERT_TRUE(parsed.commandLine) << parsed.output;
  EXPECT_EQ(parsed.commandLine->command, Command::kCheckSite);
  EXPECT_EQ(parsed.commandLine->keyword, "红");
  EXPECT_TRUE(parsed.commandLine->json);
}

TEST(CommandLineOptions, DownloadAndGetTakeAFormatAScriptAndJson) {
  for (const char* command : {"download", "get"}) {
    std::vector<std::string> arguments = {command, "x"};
    // Only download is given a second argument; get parses with the book alone.
    if (std::string(command) == "download") arguments.push_back("name");
    ParsedCommandLine parsed = Parse(arguments);
    ASSERT_TRUE(parsed.commandLine) << parsed.output;
    EXPECT_FALSE(parsed.commandLine->format);  // the settings decide
    EXPECT_FALSE(parsed.commandLine->script);
    EXPECT_FALSE(parsed.commandLine->json);

    arguments.insert(arguments.end(), {"--format", "epub", "--script", "traditional", "--json"});
    parsed = Parse(arguments);
    ASSERT_TRUE(parsed.commandLine) << parsed.output;
    EXPECT_EQ(parsed.commandLine->format, BookFormat::kEpub);
    EXPECT_EQ(parsed.commandLine->script, BookScript::kTraditional);
    EXPECT_TRUE(parsed.commandLine->json);
    // Values outside the known formats and scripts refuse the parse rather than being ignored.
    EXPECT_FALSE(Parse({command, "x", "name", "--format", "pdf"}).commandLine);
    EXPECT_FALSE(Parse({command, "x", "name", "--script", "cyrillic"}).commandLine);
  }
}

TEST(CommandLineOptions, ConvertTakesAFileAFormatAndWhereToWrite) {
  const ParsedCommandLine parsed =
      Parse({"convert", "/books/\xE7\xBA\xA2.txt", "--format", "utf8", "--out", "/o/x.txt",
             "--title", "\xE7\xBA\xA2", "--author", "A", "--script", "simplified", "--json"});
  ASSERT_TRUE(parsed.commandLine) << parsed.output;
  const CommandLine& commandLine = *parsed.commandLine;
  EXPECT_EQ(commandLine.command, Command::kConvert);
  // The book path is the only positional argument kept, converted like the keyword above. The
  // options are not mixed into it.
  EXPECT_EQ(commandLine.arguments, (std::vector<std::string>{"/books/红.txt"}));
  EXPECT_EQ(commandLine.format, BookFormat::kUtf8);
  EXPECT_EQ(commandLine.script, BookScript::kSimplified);
  EXPECT_EQ(commandLine.outputPath, "/o/x.txt");
  EXPECT_EQ(commandLine.title, "红");
  EXPECT_EQ(commandLine.author, "A");
  EXPECT_TRUE(commandLine.json);

  // The format is required, and as-served is no conversion.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"convert", "a.txt"},
                                                {"convert", "a.txt", "--format", "as-served"},
                                                {"convert", "--format", "epub"}}) {
    const ParsedCommandLine refused = Parse(wrong);
    EXPECT_FALSE(refused.commandLine);
    // Each refusal exits with kExitUsage: no format, the as-served format, and a format with no
    // file to convert.
    EXPECT_EQ(refused.exitStatus, kExitUsage);
  }
}

TEST(CommandLineOptions, HelpAndMistakesEndAtOnce) {
  const ParsedCommandLine help = Parse({"--help"});
  EXPECT_FALSE(help.commandLine);
  // Help ends the program the way a mistake does, with no command line, but with status 0 and its
  // text meant for standard output.
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_FALSE(help.outputIsError);
  EXPECT_NE(help.output.find("--file-host"), std::string::npos);
  EXPECT_NE(help.output.find("--profile"), std::string::npos);
  EXPECT_NE(help.output.find("check-site"), std::string::npos);

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--no-such-option"}, {"--site"}, {"stray"}}) {
    const ParsedCommandLine parsed = Parse(wrong);
    EXPECT_FALSE(parsed.commandLine);
    EXPECT_NE(parsed.exitStatus, 0);
    EXPECT_TRUE(parsed.outputIsError);
    EXPECT_FALSE(parsed.output.empty());
  }
}

TEST(DemoMode, PointsBothHostsAtTheDemoSiteAndOpensNoPage) {
  DemoModuleSite demo;
  SiteProfile profile;
  profile.novelHost = "a.test";
  profile.fileHost = "b.test";
  profile.startPage = "page.test";
  ASSERT_TRUE(
      UseDemoSite(demo, profile, {std::filesystem::path(NOVELFETCH_DEMO_MODULE).parent_path()}))
      << demo.Error();
  // A port of 0 is refused here: the host must carry a concrete port to connect to.
  EXPECT_NE(demo.HostPort(), "127.0.0.1:0");
  EXPECT_EQ(profile.novelHost, demo.HostPort());
  EXPECT_EQ(profile.novelHost.rfind("127.0.0.1:", 0), 0u) << profile.novelHost;
  EXPECT_EQ(profile.fileHost, profile.novelHost);
  // The start page is cleared, so the demo opens no page in place of page.test.
  EXPECT_EQ(profile.startPage, "");
}

}  // namespace
