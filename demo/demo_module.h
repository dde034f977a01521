#pragma once
// The demo site as a loadable module: `novelfetch --demo` opens it, so that the program loads
// the HTTP server and the TLS and compression libraries it links only when it serves a demo
// site. Plain C calls, so nothing but a handle and bytes crosses between the two.

#include <cstddef>

// A demo site running inside the module; only the module knows what it holds.
struct NfDemoModuleSite;

// The file the build and the package put the module into.
inline constexpr const char* kDemoModuleFile = "novelfetch-demo.so";
inline constexpr const char* kDemoModuleStart = "novelfetch_demo_start";
inline constexpr const char* kDemoModuleStop = "novelfetch_demo_stop";

extern "C" {

// Starts a demo site with its default switches on 127.0.0.1, any free port, and writes its
// "127.0.0.1:<port>" with a closing zero into `hostPort` (`capacity` bytes). The caller owns
// the site and ends it with novelfetch_demo_stop. Null, and nothing running, when the site
// cannot start or the address does not fit.
NfDemoModuleSite* novelfetch_demo_start(char* hostPort, std::size_t capacity) noexcept;

// Ends every transfer of `site`, joins its threads and frees it; null is ignored.
void novelfetch_demo_stop(NfDemoModuleSite* site) noexcept;

}  // extern "C"
