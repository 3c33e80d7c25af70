// Byte counts, rates and durations as people read them.
#pragma once

#include <cstdint>
#include <string>

namespace yenc_cli {

// "512 B", "8.0 KiB", "3.5 MiB", "1.2 GiB".
std::string FormatBytes(std::int64_t bytes);

// Bytes per second over the time taken; "-" when no time has passed.
std::string FormatRate(std::int64_t bytes, double seconds);

// "0.42 s", "12.3 s", "2 min 05 s".
std::string FormatDuration(double seconds);

}  // namespace yenc_cli
