#include "app/cli/demo_module_site.h"

#include <array>
#include <dlfcn.h>
#include <system_error>

#include "demo/demo_module.h"

namespace fs = std::filesystem;

namespace {

// Where the package puts the module, seen from the program's folder; CMake works it out from
// the install folders, so a package installed under any prefix finds it.
constexpr const char* kInstalledFolder = NOVELFETCH_DEMO_MODULE_FROM_PROGRAM;

std::string DlError(const fs::path& file) {
  const char* reason = dlerror();
  return reason ? reason : file.string() + ": cannot be opened";
}

template <typename Function>
Function Entry(void* module, const char* name) {
  return reinterpret_cast<Function>(dlsym(module, name));
}

std::string Listed(const std::vector<fs::path>& folders) {
  std::string list;
  for (const fs::path& folder : folders) {
    list += (list.empty() ? "" : ", ") + folder.string();
  }
  return list.empty() ? "(no folder: the program's own path is unknown)" : list;
}

}  // namespace

std::vector<fs::path> DemoModuleFolders() {
  // The native path, not ProgramDirectory()'s code page 936 text, which loses characters.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {folder, (folder / kInstalledFolder).lexically_normal()};
}

void DemoModuleCloser::operator()(void* module) const { dlclose(module); }

bool DemoModuleSite::Start(const std::vector<fs::path>& folders) {
  if (site_) {
    error_ = "the demo site runs already";
    return false;
  }
  error_.clear();
  fs::path file;
  for (const fs::path& folder : folders) {
    std::error_code error;
    if (fs::is_regular_file(folder / kDemoModuleFile, error)) {
      file = folder / kDemoModuleFile;
      break;
    }
  }
  if (file.empty()) {
    error_ = std::string(kDemoModuleFile) + " is in none of: " + Listed(folders);
    return false;
  }
  // Bound at once, so that a module missing a library fails here and not on a later call;
  // local, so that its copies of the program's own code keep to themselves.
  std::unique_ptr<void, DemoModuleCloser> module(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!module) {
    error_ = DlError(file);
    return false;
  }
  // Each looked up on its own, so that the error names the first one missing.
  const auto start = Entry<decltype(&novelfetch_demo_start)>(module.get(), kDemoModuleStart);
  const auto stop =
      start ? Entry<decltype(&novelfetch_demo_stop)>(module.get(), kDemoModuleStop) : nullptr;
  if (!start || !stop) {
    error_ = DlError(file);
    return false;
  }
  std::array<char, 64> address{};
  std::unique_ptr<NfDemoModuleSite, DemoSiteStopper> site(start(address.data(), address.size()),
                                                          DemoSiteStopper{stop});
  if (!site) return false;
  module_ = std::move(module);
  site_ = std::move(site);
  hostPort_ = address.data();
  return true;
}
