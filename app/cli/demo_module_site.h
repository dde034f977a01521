#pragma once
// The demo site that --demo serves both hosts from, run from the demo module
// (demo/demo_module.h). The module is opened only then, so the program itself needs none of
// the server's libraries.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct NfDemoModuleSite;

// Where the program looks for the demo module, in order: its own folder (where the build puts
// the module), then the folder the package installs it to, found from the program's folder.
// Empty when the program's own path cannot be read.
std::vector<std::filesystem::path> DemoModuleFolders();

// Closes an opened module.
struct DemoModuleCloser {
  void operator()(void* module) const;
};

// Ends a site through the module's own call.
struct DemoSiteStopper {
  void (*stop)(NfDemoModuleSite*) noexcept = nullptr;
  void operator()(NfDemoModuleSite* site) const { stop(site); }
};

// One demo site from the module. Ending it stops the site, then closes the module.
class DemoModuleSite {
 public:
  DemoModuleSite() = default;
  DemoModuleSite(const DemoModuleSite&) = delete;
  DemoModuleSite& operator=(const DemoModuleSite&) = delete;

  // Opens the module from the first of `folders` that holds it and starts its site on a free
  // loopback port. False when no folder holds the module, the module cannot be opened or
  // lacks its entries, the site cannot start, or a site runs already; Error() then says why in
  // one line (empty when the site itself would not start).
  bool Start(const std::vector<std::filesystem::path>& folders = DemoModuleFolders());

  const std::string& HostPort() const { return hostPort_; }  // "127.0.0.1:12345"; "" if none
  const std::string& Error() const { return error_; }

 private:
  // In this order, so that the site stops before its module closes.
  std::unique_ptr<void, DemoModuleCloser> module_;
  std::unique_ptr<NfDemoModuleSite, DemoSiteStopper> site_;
  std::string hostPort_;
  std::string error_;
};
