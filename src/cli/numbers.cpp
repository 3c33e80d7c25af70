/*
 * Turns command-line text into numbers, giving nothing rather than a partial or out-of-range
 * value. The public parsers share one 64-bit parse and then narrow its result to their own range.
 */
#include "cli/numbers.h"

#include <charconv>
#include <limits>

namespace yenc_cli {

namespace {

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  std::int64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so 12x would pass as 12 without the
  // comparison with end.
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  const std::optional<std::int64_t> value = ParseInt64(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> ParsePartSize(std::string_view text) {
  std::int64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': unit = 1024; break;
      case 'M': case 'm': unit = 1024 * 1024; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  const std::optional<std::int64_t> count = ParseInt64(text);
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  // Dividing the limit avoids an overflowing product: with M, 2147483647 / 1048576 gives 2047, so
  // 2047M passes and 2048M is refused.
  if (!count || *count <= 0 || *count > kLargest / unit) return std::nullopt;
  return static_cast<std::int32_t>(*count * unit);
}

std::optional<unsigned> ParseJobCount(std::string_view text) {
  const std::optional<std::int32_t> count = ParseInt32(text);
  if (!count || *count < 1) return std::nullopt;
  return static_cast<unsigned>(*count);
}

}  // namespace yenc_cli
