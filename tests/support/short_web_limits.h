#pragma once
// Web limits short enough for tests against local servers: a connection or a stall that would
// take the default minute fails within seconds.

#include "web/web_settings.h"

inline void UseShortWebLimits(long maxRedirects = WebSettings{}.maxRedirects) {
  WebGlobalInit();
  WebSettings settings;
  settings.connectTimeoutMs = 3000;
  settings.stallWindowMs = 5000;
  settings.maxRedirects = maxRedirects;
  SetWebSettings(settings);
}
