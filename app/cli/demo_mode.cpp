/*
 * Points both hosts of the profile at a started demo site and empties its start page.
 */
#include "app/cli/demo_mode.h"

bool UseDemoSite(DemoModuleSite& demo, SiteProfile& profile,
                 const std::vector<std::filesystem::path>& folders) {
  if (!demo.Start(folders)) return false;
  profile.novelHost = demo.HostPort();
  profile.fileHost = demo.HostPort();
  profile.startPage.clear();
  return true;
}
