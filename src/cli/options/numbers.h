// The numbers that the command line takes, read strictly: decimal digits with
// an optional leading minus, nothing before or after them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yenc_cli {

std::optional<std::int32_t> ParseInt32(std::string_view text);

// A byte count, or why the text is not one in the range asked for.
struct ByteCount {
  enum class Problem { kNone, kNotASize, kOutOfRange };
  std::int64_t bytes = 0;
  Problem problem = Problem::kNone;
};

// Decimal digits, optionally followed by K, M, G or T (powers of 1,024, either
// case); the result must lie in smallest..largest.
ByteCount ParseByteCount(std::string_view text, std::int64_t smallest, std::int64_t largest);

// A count of encoder objects at once: 1 or more.
std::optional<unsigned> ParseJobCount(std::string_view text);

}  // namespace yenc_cli
