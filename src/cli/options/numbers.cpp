/*
 * Turns option values into numbers and refuses anything that is not a number from end to end.
 * ParseInt64 does the conversion for the other parsers, which add their own limits, and no limit
 * is tested by a multiplication that could overflow.
 */
#include "cli/options/numbers.h"

#include <charconv>
#include <limits>

namespace yenc_cli {

namespace {

// from_chars takes neither leading blanks nor a plus sign, and the test that it stopped at the end
// refuses "12x".
std::optional<std::int64_t> ParseInt64(std::string_view text) {
  std::int64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::int64_t UnitOfSuffix(char suffix) {
  switch (suffix) {
    case 'K':
    case 'k': return std::int64_t{1} << 10;
    case 'M':
    case 'm': return std::int64_t{1} << 20;
    case 'G':
    case 'g': return std::int64_t{1} << 30;
    case 'T':
    case 't': return std::int64_t{1} << 40;
    default: return 1;
  }
}

// True when every character is a decimal digit, after an optional minus: a
// number too large for 64 bits is still a number, only out of range.
bool AllDigits(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  const std::optional<std::int64_t> value = ParseInt64(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*value);
}

ByteCount ParseByteCount(std::string_view text, std::int64_t smallest, std::int64_t largest) {
  const std::int64_t unit = text.empty() ? 1 : UnitOfSuffix(text.back());
  if (unit != 1) text.remove_suffix(1);
  // Tells "12x" or a lone "K", which are no sizes, from "-5" or thirty digits, which are merely
  // out of range.
  if (!AllDigits(text)) return {.problem = ByteCount::Problem::kNotASize};
  const std::optional<std::int64_t> count = ParseInt64(text);
  // Compares in units, with the lower limit rounded up: for 1 to 2147483647 and M the count must
  // be 1 to 2047. The product below therefore stays within the limits.
  if (!count || *count < smallest / unit + (smallest % unit != 0 ? 1 : 0) || *count > largest / unit) {
    return {.problem = ByteCount::Problem::kOutOfRange};
  }
  return {.bytes = *count * unit};
}

std::optional<unsigned> ParseJobCount(std::string_view text) {
  const std::optional<std::int32_t> count = ParseInt32(text);
  if (!count || *count < 1) return std::nullopt;
  return static_cast<unsigned>(*count);
}

}  // namespace yenc_cli
