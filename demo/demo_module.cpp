#include "demo/demo_module.h"

#include <cstring>
#include <memory>
#include <string>

#include "demo/demo_site.h"

struct NfDemoModuleSite {
  DemoSite site;
};

// The module's only exported names: everything else stays inside it (see demo/CMakeLists.txt).
#define NF_DEMO_EXPORT __attribute__((visibility("default")))

extern "C" NF_DEMO_EXPORT NfDemoModuleSite* novelfetch_demo_start(char* hostPort,
                                                                  std::size_t capacity) noexcept {
  try {
    auto running = std::make_unique<NfDemoModuleSite>();
    if (!running->site.Start()) return nullptr;
    const std::string address = running->site.HostPort();
    if (!hostPort || address.size() >= capacity) return nullptr;
    std::memcpy(hostPort, address.c_str(), address.size() + 1);
    return running.release();
  } catch (...) {  // out of memory, or a thread that could not start
    return nullptr;
  }
}

extern "C" NF_DEMO_EXPORT void novelfetch_demo_stop(NfDemoModuleSite* site) noexcept {
  std::unique_ptr<NfDemoModuleSite> owned(site);
}
