/*
 * Keeps one process-wide WebSettings behind a mutex, built on first use; SetWebSettings overwrites
 * it and CurrentWebSettings returns a copy, so a reader never sees a half-written value.
 */
#include "web/web_settings.h"

#include <curl/curl.h>
#include <mutex>

namespace {

std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

WebSettings& StoredSettings() {
  static WebSettings settings;
  return settings;
}

}  // namespace

void SetWebSettings(const WebSettings& settings) {
  const std::lock_guard lock(SettingsMutex());
  StoredSettings() = settings;
}

WebSettings CurrentWebSettings() {
  const std::lock_guard lock(SettingsMutex());
  return StoredSettings();
}

long StallWindowMs(const WebSettings& settings) {
  // A window of 0 or -5 falls back to the default 60000.
  return settings.stallWindowMs > 0 ? settings.stallWindowMs : WebSettings{}.stallWindowMs;
}

void WebGlobalInit() {
  static std::once_flag once;
  // call_once runs curl_global_init a single time even when several threads call this at once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
