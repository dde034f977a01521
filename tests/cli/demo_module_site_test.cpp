#include "app/cli/demo_module_site.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/demo_catalogue.h"
#include "demo/demo_module.h"
#include "demo/demo_pages.h"
#include "tests/cli/cli_run.h"
#include "tests/support/socket_io.h"
#include "tests/support/test_folder.h"
#include "web/fetch.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuiltModule = NOVELFETCH_DEMO_MODULE;

// The file a loaded library came from; the test binary links PCRE2 through the text layer.
fs::path LoadedLibrary(const char* soname) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (!library) return {};
  link_map* map = nullptr;
  const bool found = dlinfo(library, RTLD_DI_LINKMAP, &map) == 0;
  dlclose(library);
  return found ? fs::path(map->l_name) : fs::path();
}

// The site answers as the demo site does: a book page comes back byte for byte.
void ExpectServing(const std::string& hostPort) {
  ASSERT_EQ(hostPort.rfind("127.0.0.1:", 0), 0u) << hostPort;
  const DemoBook book = DemoCatalogue().front();
  const Bytes page = FetchBytes("http://" + hostPort + "/txt/" + book.pageId + ".html");
  EXPECT_EQ(std::string(BytesView(page)), MakeBookPage(book));
}

int PortOf(const std::string& hostPort) {
  return std::stoi(hostPort.substr(hostPort.find(':') + 1));
}

// Two folders the module may be looked for in, each holding it or not.
class DemoModuleFolders : public ::testing::Test {
 protected:
  fs::path Folder(int index, bool withModule) const {
    const fs::path folder = (index == 0 ? first_ : second_).Native();
    if (withModule) fs::copy_file(kBuiltModule, folder / kDemoModuleFile);
    return folder;
  }

  TestFolder first_;
  TestFolder second_;
};

struct LookupCase {
  const char* label;
  bool inFirst;
  bool inSecond;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.label; }

class DemoModuleLookup : public DemoModuleFolders,
                         public ::testing::WithParamInterface<LookupCase> {};

TEST_P(DemoModuleLookup, StartsTheSiteFromTheFirstFolderThatHoldsTheModule) {
  const LookupCase& c = GetParam();
  const std::vector<fs::path> folders = {Folder(0, c.inFirst), Folder(1, c.inSecond)};
  int port = 0;
  {
    DemoModuleSite demo;
    ASSERT_TRUE(demo.Start(folders)) << demo.Error();
    EXPECT_EQ(demo.Error(), "");
    ExpectServing(demo.HostPort());
    port = PortOf(demo.HostPort());
    // One site at a time; the first keeps serving.
    EXPECT_FALSE(demo.Start(folders));
    EXPECT_NE(demo.Error(), "");
    ExpectServing(demo.HostPort());
  }
  // Ended with its owner: nobody listens on its port any more.
  EXPECT_FALSE(nf_test::ConnectLoopback(port).Valid());
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoModuleLookup,
                         ::testing::Values(LookupCase{"beside_the_program", true, false},
                                           LookupCase{"installed_folder", false, true},
                                           LookupCase{"both", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DemoModuleFolders, NoFolderHoldingTheModuleIsNamedInTheError) {
  const std::vector<fs::path> folders = {Folder(0, false), Folder(1, false)};
  DemoModuleSite demo;
  EXPECT_FALSE(demo.Start(folders));
  EXPECT_EQ(demo.Error(), std::string(kDemoModuleFile) + " is in none of: " + folders[0].string() +
                              ", " + folders[1].string());
  EXPECT_EQ(demo.HostPort(), "");

  DemoModuleSite unknownProgram;
  EXPECT_FALSE(unknownProgram.Start({}));
  EXPECT_NE(unknownProgram.Error().find(kDemoModuleFile), std::string::npos);
}

// A file of the module's name that is not the module: the reason, not a crash, and the next
// folder is not tried behind the user's back.
struct BrokenCase {
  const char* label;
  std::optional<std::string> bytes;  // the file's bytes; none: a real library without the entries
  const char* reason;                // part of the error
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.label; }

class BrokenDemoModule : public DemoModuleFolders,
                         public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDemoModule, GivesTheLoadersReason) {
  const BrokenCase& c = GetParam();
  const fs::path broken = Folder(0, false) / kDemoModuleFile;
  if (c.bytes) {
    first_.Write(kDemoModuleFile, *c.bytes);
  } else {
    const fs::path library = LoadedLibrary("libpcre2-8.so.0");
    ASSERT_FALSE(library.empty());
    fs::copy_file(library, broken);
  }
  DemoModuleSite demo;
  EXPECT_FALSE(demo.Start({Folder(0, false), Folder(1, true)}));
  EXPECT_NE(demo.Error().find(broken.string()), std::string::npos) << demo.Error();
  EXPECT_NE(demo.Error().find(c.reason), std::string::npos) << demo.Error();
  EXPECT_EQ(demo.HostPort(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDemoModule,
    ::testing::Values(BrokenCase{"empty_file", "", "file too short"},
                      BrokenCase{"not_a_library", std::string(4096, 'x'), "invalid ELF header"},
                      BrokenCase{"library_without_the_entries", std::nullopt, kDemoModuleStart}),
    [](const auto& info) { return std::string(info.param.label); });

// The real program, copied where a package would put it, with or without its module.
class ProgramDemoModule : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    program_ = ProgramIn(bin_);
  }

  void InstallModule() const {
    fs::create_directories(installed_);
    fs::copy_file(kBuiltModule, installed_ / kDemoModuleFile);
  }

  TestFolder folder_;
  const fs::path bin_ = folder_.Native() / "bin";
  const fs::path installed_ = (bin_ / NOVELFETCH_DEMO_MODULE_FROM_PROGRAM).lexically_normal();
  std::string program_;
};

TEST_F(ProgramDemoModule, FindsTheModuleWhereThePackageInstallsIt) {
  InstallModule();
  const ProgramRun run = RunProgramAt(program_, {"--demo", "search", U8(u8"红楼")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(U8(u8"红楼梦\t"), 0), 0u) << run.out;
}

// Without the module, --demo ends with one line that says where the module was looked for,
// in the window as on the command line, and the failed job's status.
TEST_F(ProgramDemoModule, WithoutItDemoEndsWithOneLineSayingWhere) {
  const std::string line =
      "novelfetch: the demo site could not start: " + std::string(kDemoModuleFile) +
      " is in none of: " + bin_.string() + ", " + installed_.string() + "\n";
  ProgramRun run = RunProgramAt(program_, {"--demo", "search", U8(u8"红楼")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, line);

  run = RunProgramAt("/usr/bin/env", {"QT_QPA_PLATFORM=offscreen", program_, "--demo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  ASSERT_GE(run.err.size(), line.size());
  EXPECT_EQ(run.err.substr(run.err.size() - line.size()), line) << run.err;
}

}  // namespace
