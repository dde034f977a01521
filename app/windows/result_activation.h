#pragma once
// What happens when another row of MainWindow's result list becomes the current row: the
// book's download address is worked out the way DownloadPanel's mode buttons say, on the
// site `profile` describes.

#include "core/site_profile.h"

// The current-row-changed handler of MainWindow's result list (window thread). Works on the
// lowest-numbered selected row; does nothing while DownloadPanel is not loaded or no row is
// selected. Mode (2) appends the book and its computed address to the panel's list (its row
// in g_panelRow); mode (1) opens NewDownloadDialog, or brings the open one forward without
// taking the keyboard focus from the list, fills in the book's name and the panel's directory
// at once, and the address the site offers once a worker has read the site's two pages
// (StartAddressRequest): the window goes on painting and handling input meanwhile.
void OnResultRowChanged(const SiteProfile& profile);
