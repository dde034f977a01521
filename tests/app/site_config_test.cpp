/*
 * Tests how the site settings come together. LoadSiteConfig reads the [Site] section of an ini
 * file and keeps a default for every key it does not find. ParseCommandLine turns the arguments
 * either into a command line or into output and an exit status. SiteConfigFor lays the
 * command-line overrides over the named file, UseDemoSite points both hosts at a started demo
 * module, and ApplySiteConfig passes the CA file to the web layer. Each test writes its files into
 * its own TestFolder; the web settings are the only shared state, and the test that changes them
 * puts them back.
 */
#include "app/site_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/demo_mode.h"
#include "tests/sys/test_folder.h"
#include "web/web_settings.h"

namespace {

// One ini text and the SiteConfig it must load to; `name` becomes the instantiated test's suffix
// and its printout.
struct FileCase {
  const char* name;
  std::string content;
  SiteConfig expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class SiteConfigFile : public ::testing::TestWithParam<FileCase> {};

// Fields are compared one by one, so a failure says which of the four differs.
TEST_P(SiteConfigFile, ReadsTheSiteSection) {
  TestFolder folder;
  folder.Write("novelfetch.ini", GetParam().content);
  const SiteConfig site = LoadSiteConfig(folder.Text() + "novelfetch.ini");
  const SiteConfig& expected = GetParam().expected;
  EXPECT_EQ(site.novelHost, expected.novelHost);
  EXPECT_EQ(site.fileHost, expected.fileHost);
  EXPECT_EQ(site.startPage, expected.startPage);
  EXPECT_EQ(site.caFile, expected.caFile);
}

// Section and key names match in any letter case, and values are trimmed ("novelhost = a.test "
// gives "a.test"). A key given empty keeps the empty value, not the default, and keys under any
// other section are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteConfigFile,
    ::testing::Values(FileCase{"no_file_or_section", "", SiteConfig{}},
                      FileCase{"every_value",
                               "[Site]\nNovelHost=www.novel.test\nFileHost=txt.novel.test:8080\n"
                               "StartPage=www.novel.test/\nCaFile=/etc/小说.pem\n",
                               SiteConfig{"www.novel.test", "txt.novel.test:8080",
                                          "www.novel.test/", "/etc/小说.pem"}},
                      FileCase{"some_values_keep_defaults", "[site]\nnovelhost = a.test \n",
                               SiteConfig{"a.test", std::string(kDefaultFileHost), "", ""}},
                      FileCase{"empty_values_are_used", "[Site]\nNovelHost=\nStartPage=\n",
                               SiteConfig{"", std::string(kDefaultFileHost), "", ""}},
                      FileCase{"other_sections_ignored", "[Other]\nNovelHost=x\n", SiteConfig{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SiteConfigDefaults, OpenNoPageAndTrustTheSystem) {
  const SiteConfig site;
  EXPECT_EQ(site.novelHost, kDefaultNovelHost);
  EXPECT_EQ(site.fileHost, kDefaultFileHost);
  EXPECT_EQ(site.startPage, "");
  EXPECT_EQ(site.caFile, "");
}

// Takes the vector by value, so a braced list of arguments can be passed straight in.
ParsedCommandLine Parse(std::vector<std::string> arguments) { return ParseCommandLine(arguments); }

// Every option beats the file, including --start-page given as "". The --ca-file bytes arrive as
// UTF-8 and come out as the same path.
TEST(CommandLineOptions, OverrideEveryFileValue) {
  TestFolder folder;
  folder.Write("site.ini",
               "[Site]\nNovelHost=file.test\nFileHost=files.test\nStartPage=page.test\n"
               "CaFile=file.pem\n");
  const ParsedCommandLine parsed =
      Parse({"--config", folder.Text() + "site.ini", "--site", "cli.test:81", "--file-host",
             "cli-files.test", "--start-page", "", "--ca-file",
             "/certs/\xE5\xB0\x8F\xE8\xAF\xB4.pem"});  // UTF-8 from the terminal
  ASSERT_TRUE(parsed.commandLine);
  std::string error;
  const std::optional<SiteConfig> site = SiteConfigFor(*parsed.commandLine, &error);
  ASSERT_TRUE(site) << error;
  EXPECT_EQ(site->novelHost, "cli.test:81");
  EXPECT_EQ(site->fileHost, "cli-files.test");
  EXPECT_EQ(site->startPage, "");  // given empty: no page, not the file's
  EXPECT_EQ(site->caFile, "/certs/小说.pem");
  EXPECT_FALSE(parsed.commandLine->demo);
}

// --demo only sets its flag here; the file is still read, and keys it lacks keep their defaults.
TEST(CommandLineOptions, OmittedOptionsLeaveTheFile) {
  TestFolder folder;
  folder.Write("site.ini", "[Site]\nNovelHost=file.test\n");
  const ParsedCommandLine parsed = Parse({"--config", folder.Text() + "site.ini", "--demo"});
  ASSERT_TRUE(parsed.commandLine);
  EXPECT_TRUE(parsed.commandLine->demo);
  const std::optional<SiteConfig> site = SiteConfigFor(*parsed.commandLine, nullptr);
  ASSERT_TRUE(site);
  EXPECT_EQ(site->novelHost, "file.test");
  EXPECT_EQ(site->fileHost, kDefaultFileHost);
}

// A --config file that is missing is an error rather than an empty file, and the message names the
// path.
TEST(CommandLineOptions, ANamedConfigurationFileMustExist) {
  const ParsedCommandLine parsed = Parse({"--config", "/no/such/novelfetch.ini"});
  ASSERT_TRUE(parsed.commandLine);
  std::string error;
  EXPECT_FALSE(SiteConfigFor(*parsed.commandLine, &error));
  EXPECT_NE(error.find("/no/such/novelfetch.ini"), std::string::npos);
}

TEST(CommandLineOptions, NoArgumentsStartTheWindows) {
  const ParsedCommandLine parsed = Parse({});
  ASSERT_TRUE(parsed.commandLine);
  EXPECT_FALSE(parsed.commandLine->configFile);
  EXPECT_FALSE(parsed.commandLine->overrides.novelHost);
  EXPECT_FALSE(parsed.commandLine->demo);
}

// --help ends with status 0 and help on stdout. An unknown option, an option without its value and
// a stray word each end with a nonzero status and an error message.
TEST(CommandLineOptions, HelpAndMistakesEndAtOnce) {
  const ParsedCommandLine help = Parse({"--help"});
  EXPECT_FALSE(help.commandLine);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_FALSE(help.outputIsError);
  EXPECT_NE(help.output.find("--file-host"), std::string::npos);

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--no-such-option"}, {"--site"}, {"stray"}}) {
    const ParsedCommandLine parsed = Parse(wrong);
    EXPECT_FALSE(parsed.commandLine);
    EXPECT_NE(parsed.exitStatus, 0);
    EXPECT_TRUE(parsed.outputIsError);
    EXPECT_FALSE(parsed.output.empty());
  }
}

// The demo module is looked for in the folder that holds NOVELFETCH_DEMO_MODULE. A port other than
// 0 shows the server really started. Both hosts then name that loopback address, and the start
// page is cleared.
TEST(DemoMode, PointsBothHostsAtTheDemoSiteAndOpensNoPage) {
  DemoModuleSite demo;
  SiteConfig site{"a.test", "b.test", "page.test", ""};
  ASSERT_TRUE(
      UseDemoSite(demo, site, {std::filesystem::path(NOVELFETCH_DEMO_MODULE).parent_path()}))
      << demo.Error();
  EXPECT_NE(demo.HostPort(), "127.0.0.1:0");
  EXPECT_EQ(site.novelHost, demo.HostPort());
  EXPECT_EQ(site.novelHost.rfind("127.0.0.1:", 0), 0u) << site.novelHost;
  EXPECT_EQ(site.fileHost, site.novelHost);
  EXPECT_EQ(site.startPage, "");
}

// A relative CA file is resolved against the current directory, and other web settings such as the
// connect timeout are left as they were. An empty CA file stays empty. The saved settings are
// restored so later tests see the web layer unchanged.
TEST(ApplySiteConfig, GivesTheWebLayerAnAbsoluteCaFile) {
  const WebSettings saved = CurrentWebSettings();
  SiteConfig site;
  site.caFile = "ca.pem";
  ApplySiteConfig(site);
  EXPECT_EQ(CurrentWebSettings().caFile, (std::filesystem::current_path() / "ca.pem").string());
  EXPECT_EQ(CurrentWebSettings().connectTimeoutMs, saved.connectTimeoutMs);
  site.caFile = "";
  ApplySiteConfig(site);
  EXPECT_EQ(CurrentWebSettings().caFile, "");
  SetWebSettings(saved);
}

}  // namespace
