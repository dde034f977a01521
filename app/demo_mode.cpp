/*
 * Points both hosts of `site` at a started demo site and empties its start page.
 */
#include "app/demo_mode.h"

bool UseDemoSite(DemoModuleSite& demo, SiteConfig& site,
                 const std::vector<std::filesystem::path>& folders) {
  if (!demo.Start(folders)) return false;
  site.novelHost = demo.HostPort();
  site.fileHost = demo.HostPort();
  site.startPage.clear();
  return true;
}
