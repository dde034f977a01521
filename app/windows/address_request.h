#pragma once
// Mode (1)'s address resolution off the window thread: ResolveDownloadAddress's two page
// requests run on a worker while the windows keep painting and handling input. One request at
// a time: a newer one supersedes the one running, whose transfer is stopped and whose late
// answer is dropped, as late search pages are. Window thread only.

#include <functional>
#include <string>

#include "core/book_address.h"
#include "core/site_profile.h"

// Runs on the window thread with the resolution of the latest request.
using AddressArrived = std::function<void(const ResolvedAddress& resolved)>;

// Stops any running request, then starts resolving `pageAddress` for `bookName` on a worker
// and returns at once. `arrived` runs from the event loop once the answer has come, unless
// another StartAddressRequest or a StopAddressRequest came first. Without a thread to spare the
// resolution runs at once, on the window thread, and `arrived` before the call returns.
void StartAddressRequest(const SiteProfile& profile, std::string pageAddress, std::string bookName,
                         AddressArrived arrived);

// Stops the running request, if any: its transfer is aborted and its answer dropped.
void StopAddressRequest();

// True from StartAddressRequest until its answer has been handed over or it was stopped.
bool AddressRequestRunning();
