/*
 * Tests ParseDemoSiteArgs and DemoSiteUsage by passing lists of command-line words through the
 * Parse wrapper and checking the DemoSiteArgs that comes back: its port, help flag, error text and
 * the DemoSiteOptions it fills. An empty error string means the line was accepted, and any
 * non-empty error means it was refused. The cases are the defaults, one line that sets every
 * switch in both the "--name value" and "--name=value" forms, a table of lines that must be
 * refused, and a check that the usage text names every switch.
 */
#include "demo/demo_site_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets each test write a brace list of string literals. The literals live for the whole program,
// so the string_views in the vector stay valid through the call.
DemoSiteArgs Parse(const std::vector<std::string_view>& args) { return ParseDemoSiteArgs(args); }

// With no words the parser must report no error and fall back to port 8080, no delay, no help, and
// a result count of -1. The site tests use 0 for a real count of zero rows, so -1 is the only
// value that leaves the count alone.
TEST(DemoSiteArgs, DefaultsServeTheCleanSiteOnPort8080) {
  const DemoSiteArgs args = Parse({});
  EXPECT_EQ(args.port, 8080);
  EXPECT_EQ(args.error, "");
  EXPECT_FALSE(args.help);
  EXPECT_EQ(args.options.delayMs, 0);
  EXPECT_EQ(args.options.searchResultCount, -1);
}

// The switches mix the two value forms: "--port 0" takes the next word, while
// "--site-host=books.example" carries its value after "=". Boolean switches take no value. Port 0
// is accepted here, although 65536 is refused below.
TEST(DemoSiteArgs, EverySwitchSetsItsOption) {
  const DemoSiteArgs args = Parse({"--port",
                                   "0",
                                   "--site-host=books.example",
                                   "--file-host",
                                   "files.example:81",
                                   "--large-book-mb",
                                   "3",
                                   "--empty-answers=2",
                                   "--delay-ms",
                                   "300",
                                   "--delay-all",
                                   "--refuse",
                                   "--drop-mid-body",
                                   "--download-status",
                                   "500",
                                   "--redirect-loop",
                                   "--huge-headers",
                                   "--invalid-utf8",
                                   "--results",
                                   "100000",
                                   "--hostile-names",
                                   "--rate=64",
                                   "--drop-once",
                                   "--change-validator",
                                   "--html-instead-of-text",
                                   "--endless-body",
                                   "--page-rate",
                                   "32",
                                   "--oversize-page-bytes=8589934592",
                                   "--long-intro-bytes",
                                   "1048576",
                                   "--zero-byte-page",
                                   "--alternate"});
  // ASSERT stops the test on a parse error, so the option checks never run against a half-filled
  // result.
  ASSERT_EQ(args.error, "");
  const DemoSiteOptions& o = args.options;
  EXPECT_EQ(args.port, 0);
  EXPECT_EQ(o.siteHost, "books.example");
  EXPECT_EQ(o.fileHost, "files.example:81");
  // "--large-book-mb 3" is counted in mebibytes: 3 × 1024 × 1024 = 3145728 bytes.
  EXPECT_EQ(o.largeBookBytes, 3u * 1024 * 1024);
  EXPECT_EQ(o.emptySearchAnswers, 2);
  EXPECT_EQ(o.delayMs, 300);
  EXPECT_TRUE(o.delayEveryRequest && o.refuseConnections && o.dropMidBody && o.redirectLoop &&
              o.hugeHeaders && o.invalidUtf8 && o.hostileNames);
  EXPECT_EQ(o.downloadStatus, 500);
  EXPECT_EQ(o.searchResultCount, 100000);
  EXPECT_EQ(o.downloadBytesPerSecond, 64);
  EXPECT_TRUE(o.dropOnce && o.changeValidator && o.htmlInsteadOfText && o.endlessBody &&
              o.zeroBytePage && o.alternateMarkup);
  EXPECT_EQ(o.pageBytesPerSecond, 32);
  // 8589934592 is 8 << 30 and is accepted. The refusal table below rejects 8589934593, one byte
  // more.
  EXPECT_EQ(o.oversizePageBytes, 8ull << 30);
  // "--long-intro-bytes 1048576" is kept as given: 1048576 = 1 << 20.
  EXPECT_EQ(o.longIntroBytes, 1u << 20);
}

// Each line must give a non-empty error. The cases are: a switch with no value; a port above
// 65535, with trailing letters, or negative; status 403; a result count of 100001; a zero size or
// rate; a value given to a boolean switch; an empty host; an unknown switch; and a bare word with
// no switch.
TEST(DemoSiteArgs, RefusesWhatItCannotRead) {
  for (const std::vector<std::string_view>& line : std::vector<std::vector<std::string_view>>{
           {"--port"},
           {"--port", "65536"},
           {"--port", "80x"},
           {"--port=-1"},
           {"--download-status", "403"},
           {"--results", "100001"},
           {"--large-book-mb", "0"},
           {"--refuse=yes"},
           {"--file-host="},
           {"--page-rate", "0"},
           {"--oversize-page-bytes", "8589934593"},
           {"--long-intro-bytes=-1"},
           {"--alternate=yes"},
           {"--colour"},
           {"8080"},
       }) {
    // The first word is streamed into the failure message so a failing case can be identified.
    EXPECT_NE(Parse(line).error, "") << line[0];
  }
}

// Both "--help" and "-h" must set help. The usage text is then searched for each switch name, so a
// switch left out of the text fails with its own name.
TEST(DemoSiteArgs, HelpListsEverySwitch) {
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  const std::string usage = DemoSiteUsage();
  for (const char* name : {"--port",
                           "--empty-answers",
                           "--delay-ms",
                           "--delay-all",
                           "--refuse",
                           "--drop-mid-body",
                           "--download-status",
                           "--redirect-loop",
                           "--huge-headers",
                           "--invalid-utf8",
                           "--results",
                           "--hostile-names",
                           "--rate",
                           "--large-book-mb",
                           "--file-host",
                           "--site-host",
                           "--drop-once",
                           "--change-validator",
                           "--html-instead-of-text",
                           "--endless-body",
                           "--page-rate",
                           "--oversize-page-bytes",
                           "--long-intro-bytes",
                           "--zero-byte-page",
                           "--alternate"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
