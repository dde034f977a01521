#pragma once

#include <filesystem>
#include <vector>

#include "app/cli/demo_module_site.h"
#include "core/site_profile.h"

// Starts `demo` from the demo module in the first of `folders` that holds it, on a free
// loopback port, and points both hosts of `profile` at it; no page is opened at start. False
// when the demo site cannot start; demo.Error() says why.
bool UseDemoSite(DemoModuleSite& demo, SiteProfile& profile,
                 const std::vector<std::filesystem::path>& folders = DemoModuleFolders());
