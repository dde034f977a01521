// The site profile: built-in values, keys read from novelfetch.ini and profile files in layers,
// escapes, placeholders, and keys that cannot be used.
#include "core/site_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/book_address.h"
#include "core/search_request.h"
#include "tests/support/test_folder.h"
#include "text/regex_object.h"
#include "web/web_settings.h"

namespace {

// UTF-8 bytes whatever the literals' code page: what a profile file holds.
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// Lets tests leave out the host overrides and the problem list; the list stays null unless a test
// passes one.
SiteProfile Load(const std::vector<std::string>& files, const HostOverrides& hosts = {},
                 std::vector<ProfileProblem>* problems = nullptr) {
  return LoadSiteProfile(files, hosts, problems);
}

TEST(SiteProfile, BuiltInIsTheSiteTheToolWasMadeFor) {
  const SiteProfile profile;
  EXPECT_EQ(profile.novelHost, kDefaultNovelHost);
  EXPECT_EQ(profile.fileHost, kDefaultFileHost);
  EXPECT_EQ(profile.startPage, "");
  EXPECT_EQ(profile.caFile, "");
  // The built-in search address does not contain the keyword; only the body does.
  EXPECT_EQ(SearchAddress(profile, "ab"), "http://novel.example.com/e/search/index.php");
  // Every keyword byte is percent-encoded, letters included (ab gives %61%62); an empty keyword
  // leaves keyboard= empty and keeps the rest of the body.
  EXPECT_EQ(SearchBody(profile, "ab"),
            "classid=0&show=title&keyboard=%61%62&Submit22=%E6%90%9C%E7%B4%A2");
  EXPECT_EQ(SearchBody(profile, ""), "classid=0&show=title&keyboard=&Submit22=%E6%90%9C%E7%B4%A2");
  RegexObject yearRegex;
  // The year is taken from a year-month-day date (2016-05-25 gives 2016 in the path), and the
  // title's UTF-8 bytes are percent-encoded.
  EXPECT_EQ(ComputedAddress(yearRegex, profile, "小说", "2016-05-25"),
            "http://files.example.com/d/file/p/txt/2016/%E5%B0%8F%E8%AF%B4.txt");
  // A date without two hyphens leaves the year out.
  EXPECT_EQ(ComputedAddress(yearRegex, profile, "ab", "2016"),
            "http://files.example.com/d/file/p/txt//%61%62.txt");
  // ExpandTemplate fills {page} from the designated field, so 1002 appears unchanged.
  EXPECT_EQ(ExpandTemplate(profile.downloadPageAddress, profile, {.page = "1002"}),
            "http://novel.example.com/txt/1002.html");
  EXPECT_EQ(profile.probeKeyword, "西游");
}

TEST(SiteProfile, ReadsTheSiteSectionOfEachFileInTurnThenTheHostOptions) {
  TestFolder folder;
  // The second file shows that section and key names match regardless of case and that spaces
  // around a value are trimmed; the FileHost under [Other] is ignored, so the first profile keeps
  // txt.novel.test:8080.
  folder.Write("novelfetch.ini",
               U8(u8"[Site]\nNovelHost=www.novel.test\nFileHost=txt.novel.test:8080\n"
                  u8"StartPage=www.novel.test/\nCaFile=/etc/小说.pem\n"
                  u8"ProbeKeyword=红楼\n[Other]\nFileHost=x\n"));
  folder.Write("profile.ini", U8(u8"[site]\nfilehost = other.test \nSearchPath=/s.php?q={keyword}\n"
                                 u8"SearchBody=\nStartPage=\n"));
  const std::string config = folder.Text() + "novelfetch.ini";
  const std::string profileFile = folder.Text() + "profile.ini";

  const SiteProfile one = Load({config});
  EXPECT_EQ(one.novelHost, "www.novel.test");
  EXPECT_EQ(one.fileHost, "txt.novel.test:8080");
  EXPECT_EQ(one.startPage, "www.novel.test/");
  EXPECT_EQ(one.caFile, "/etc/小说.pem");  // UTF-8 in the file, a text inside
  EXPECT_EQ(one.probeKeyword, "红楼");
  // A key that no file sets keeps its built-in value.
  EXPECT_EQ(one.searchPath, SiteProfile().searchPath);

  // Files apply in list order, each over the ones before it, and the host overrides apply last.
  const SiteProfile both = Load({config, profileFile}, {.novelHost = "cli.test:81"});
  EXPECT_EQ(both.novelHost, "cli.test:81");  // the option wins over both files
  EXPECT_EQ(both.fileHost, "other.test");    // the profile over the configuration
  EXPECT_EQ(both.startPage, "");             // present and empty: empty
  EXPECT_EQ(both.searchBody, "");
  EXPECT_EQ(SearchAddress(both, "ab"), "http://cli.test:81/s.php?q=%61%62");

  // A missing file is no error; the profile keeps the built-in values.
  const SiteProfile none = Load({folder.Text() + "missing.ini"});
  EXPECT_EQ(none.novelHost, kDefaultNovelHost);
  EXPECT_EQ(none.resultPattern, SiteProfile().resultPattern);
}

TEST(SiteProfile, ValuesKeepTheirBackslashesButForCrLfAndQuotes) {
  TestFolder folder;
  // Only the quote escape and the \r\n pair become characters; regex escapes such as \s and \d
  // keep their backslash, and so does a lone \n, as at the end of SearchBody.
  folder.Write("p.ini",
               "[Site]\nResultPattern=<a class=\\\"t\\\">([\\s\\S]*?)</a>\\r\\n<i>\\d</i>\n"
               "SearchBody=q={keyword}&x=\\n\n");
  const SiteProfile profile = Load({folder.Text() + "p.ini"});
  EXPECT_EQ(profile.resultPattern, "<a class=\"t\">([\\s\\S]*?)</a>\r\n<i>\\d</i>");
  EXPECT_EQ(profile.searchBody, "q={keyword}&x=\\n");
}

struct BadKeyCase {
  const char* name;
  std::string line;
  std::string key;
  std::string reasonHolds;
};

// Makes gtest name each case by its name field in test names and messages.
void PrintTo(const BadKeyCase& c, std::ostream* out) { *out << c.name; }

class ProfileBadKey : public ::testing::TestWithParam<BadKeyCase> {};

TEST_P(ProfileBadKey, IsReportedWithItsFileAndKeepsTheBuiltInValue) {
  TestFolder folder;
  // One good key followed by the case's bad line; exactly one problem must be reported, naming the
  // file and the bad key.
  folder.Write("p.ini", "[Site]\nNovelHost=a.test\n" + GetParam().line + "\n");
  std::vector<ProfileProblem> problems;
  const SiteProfile profile = Load({folder.Text() + "p.ini"}, {}, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, folder.Text() + "p.ini");
  EXPECT_EQ(problems[0].key, GetParam().key);
  EXPECT_NE(problems[0].reason.find(GetParam().reasonHolds), std::string::npos)
      << problems[0].reason;
  const SiteProfile builtIn;
  // Every key a case may break keeps its built-in value, so a rejected value is dropped whole,
  // while the good NovelHost still applies.
  EXPECT_EQ(profile.resultPattern, builtIn.resultPattern);
  EXPECT_EQ(profile.computedAddress, builtIn.computedAddress);
  EXPECT_EQ(profile.searchBody, builtIn.searchBody);
  EXPECT_EQ(profile.novelHost, "a.test");  // the good keys stand
}

// The three lines are a regex that does not compile, a placeholder that no template knows, and
// {page}, which other templates accept but SearchBody does not; each reason must contain the
// quoted text.
INSTANTIATE_TEST_SUITE_P(
    Keys, ProfileBadKey,
    ::testing::Values(
        BadKeyCase{"UnclosedGroup", "ResultPattern=<div>(", "ResultPattern", "does not compile"},
        BadKeyCase{"UnknownPlaceholder", "ComputedAddress=http://{file_host}/{title}.txt",
                   "ComputedAddress", "{title}"},
        BadKeyCase{"PlaceholderOfAnotherKey", "SearchBody=q={page}", "SearchBody", "{page}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SiteProfile, ATemplateMayHoldBracesThatAreNoPlaceholder) {
  TestFolder folder;
  // Braces that do not enclose a known placeholder, such as a JSON object or {}, pass through
  // unchanged and raise no problem.
  folder.Write("p.ini", "[Site]\nSearchBody=q={keyword}&j={\"a\":1}&k={}\n");
  std::vector<ProfileProblem> problems;
  const SiteProfile profile = Load({folder.Text() + "p.ini"}, {}, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(SearchBody(profile, "a"), "q=%61&j={\"a\":1}&k={}");
}

TEST(ApplySiteProfile, GivesTheWebLayerAnAbsoluteCaFile) {
  const WebSettings saved = CurrentWebSettings();
  SiteProfile profile;
  profile.caFile = "ca.pem";
  ApplySiteProfile(profile);
  // A relative CaFile is made absolute against the current directory when the profile is applied;
  // other web settings, such as the connect timeout, stay as they were.
  EXPECT_EQ(CurrentWebSettings().caFile, (std::filesystem::current_path() / "ca.pem").string());
  EXPECT_EQ(CurrentWebSettings().connectTimeoutMs, saved.connectTimeoutMs);
  profile.caFile = "";
  ApplySiteProfile(profile);
  // An empty CaFile stays empty rather than becoming the current directory.
  EXPECT_EQ(CurrentWebSettings().caFile, "");
  SetWebSettings(saved);
}

}  // namespace
