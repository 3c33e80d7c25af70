/*
 * Turns numbers into short text: a size is divided by 1024 until it suits its unit, a rate is a
 * rounded size with "/s" added, and a duration shows fewer decimals as it grows.
 */
#include "cli/reporting/units.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace yenc_cli {

std::string FormatBytes(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr const char *kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit, so 5000 TiB stays "5000.0 TiB".
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string FormatRate(std::int64_t bytes, double seconds) {
  if (seconds <= 0.0) return "-";
  return FormatBytes(std::llround(static_cast<double>(bytes) / seconds)) + "/s";
}

std::string FormatDuration(double seconds) {
  char text[32];
  if (seconds < 10.0) {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  } else if (seconds < 60.0) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    // Rounding comes before the split, so 119.6 becomes 120 and "2 min 00 s", never 60 seconds.
    const long long whole = std::llround(seconds);
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace yenc_cli
