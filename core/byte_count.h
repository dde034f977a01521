#pragma once
// A byte count as the fronts show it: "512 B", "1.5 KB", "20.0 MB", in units of 1024.

#include <array>
#include <cstdint>
#include <string>

using ByteUnits = std::array<const char*, 4>;  // the names of 1024, 1024^2, 1024^3, 1024^4
inline constexpr ByteUnits kByteUnits = {"KB", "MB", "GB", "TB"};
inline constexpr ByteUnits kBinaryByteUnits = {"KiB", "MiB", "GiB", "TiB"};

// Under 1024 bytes the whole number and " B"; else one decimal in the largest unit that keeps
// the number under 1024.
std::string ByteCountText(std::uint64_t bytes, const ByteUnits& units = kByteUnits);
