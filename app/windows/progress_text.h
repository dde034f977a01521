#pragma once
// How the windows word a running download's progress. Texts are code page 936.

#include <cstdint>
#include <string>

#include "core/byte_count.h"

// Whole percent of `total` received, at most 100; -1 when the total is not known (0).
int ProgressPercent(std::uint64_t received, std::uint64_t total);

// "正在连接……" before any byte and total are known; else the bytes received, "/ total" when
// the server said it, and the speed when there is one: "9.0 MB / 20.0 MB，1.2 MB/秒". A download
// that continues a part file says so first: "续传：9.0 MB / 20.0 MB".
std::string ProgressText(std::uint64_t received, std::uint64_t total, double bytesPerSecond,
                         bool resuming = false);
