// Checking a site step by step against the demo site.
#include "core/check_site.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_site.h"
#include "tests/support/fake_clock.h"
#include "tests/support/raw_http_server.h"

namespace {

// Each test gets a running demo site with the profile's novel and file hosts both pointed at it.
// Check hands CheckSite the fake clock's Now and Wait as its time source and waiter.
class CheckSiteOnDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_.Start());
    profile_.novelHost = demo_.HostPort();
    profile_.fileHost = demo_.HostPort();
  }

  SiteCheck Check(std::string_view keyword = "西游", int attempts = 3) {
    return CheckSite(
        profile_, keyword,
        {[this] { return clock_.Now(); },
         [this](const WorkerHandle& worker, int limitMs) { return clock_.Wait(worker, limitMs); }},
        attempts);
  }

  static std::vector<std::string> Names(const SiteCheck& check) {
    std::vector<std::string> names;
    for (const SiteCheckStep& step : check.steps) names.push_back(step.name);
    return names;
  }

  static std::vector<bool> Oks(const SiteCheck& check) {
    std::vector<bool> oks;
    for (const SiteCheckStep& step : check.steps) oks.push_back(step.ok);
    return oks;
  }

  DemoSite demo_;
  SiteProfile profile_;
  FakeClock clock_;
};

// The six step names in order; a check reports all six even when an early step fails.
const std::vector<std::string> kSteps = {"search",    "rows",          "computed",
                                         "book-page", "download-page", "file"};

TEST_F(CheckSiteOnDemo, EveryStepHoldsOnTheBuiltInProfile) {
  const SiteCheck check = Check();
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(Names(check), kSteps);
  for (const SiteCheckStep& step : check.steps) {
    EXPECT_TRUE(step.ok) << step.name << ": " << step.detail;
    EXPECT_FALSE(step.detail.empty()) << step.name;
  }
  EXPECT_NE(check.steps[1].detail.find("西游记"), std::string::npos) << check.steps[1].detail;
}

// When the rows step finds nothing, every later step is reported as failed with a "not checked"
// detail rather than dropped.
TEST_F(CheckSiteOnDemo, AResultPatternThatFindsNothingFailsAtRowsAndChecksNothingAfter) {
  profile_.resultPattern = "<li class=\"nothing\">(.*?)</li>";
  const SiteCheck check = Check();
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(Names(check), kSteps);
  EXPECT_EQ(Oks(check), (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_NE(check.steps[2].detail.find("not checked"), std::string::npos);
}

// A computed address that answers 404 fails only its own step, and the book page still passes. The
// broken download link fails the download-page step and the file step after it.
TEST_F(CheckSiteOnDemo, BrokenAddressShapesFailTheirOwnSteps) {
  profile_.computedAddress = "http://{file_host}/nowhere/{name}.txt";
  profile_.downloadLinkPattern = "<a class=\"missing\" href=\"http://([^\"]*)\"";
  const SiteCheck check = Check();
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(Oks(check), (std::vector<bool>{true, true, false, true, false, false}));
  EXPECT_NE(check.steps[2].detail.find("HTTP 404"), std::string::npos) << check.steps[2].detail;
}

// With downloads answering 404, the computed file and the file step fail, while the pages that led
// there still pass.
TEST_F(CheckSiteOnDemo, ABookThatIsAWebPageIsNoText) {
  DemoSiteOptions options;
  options.downloadStatus = 404;
  ASSERT_TRUE(demo_.SetOptions(options));
  const SiteCheck check = Check();
  EXPECT_EQ(Oks(check), (std::vector<bool>{true, true, false, true, true, false}));
}

// Against a port that refuses connections, the search fails after the given two attempts and says
// so, and all six steps are still reported.
TEST(CheckSite, ASiteThatNeverAnswersFailsAtTheSearch) {
  nf_test::RefusingPort refusing;
  SiteProfile profile;
  profile.novelHost = "127.0.0.1:" + std::to_string(refusing.Port());
  FakeClock clock;
  const SiteCheck check = CheckSite(
      profile, "a",
      {[&] { return clock.Now(); },
       [&](const WorkerHandle& worker, int limitMs) { return clock.Wait(worker, limitMs); }},
      2);
  EXPECT_FALSE(check.ok);
  ASSERT_EQ(check.steps.size(), 6u);
  EXPECT_FALSE(check.steps[0].ok);
  EXPECT_NE(check.steps[0].detail.find("2 attempts"), std::string::npos) << check.steps[0].detail;
}

}  // namespace
