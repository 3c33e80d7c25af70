// The numbers that the command line takes, read strictly: decimal digits with
// an optional leading minus, nothing before or after them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yenc_cli {

std::optional<std::int32_t> ParseInt32(std::string_view text);

// Bytes per part: plain, or with a K (1,024) or M (1,048,576) suffix; above 0
// and at most 2^31 - 1, the range of the class's Integer.
std::optional<std::int32_t> ParsePartSize(std::string_view text);

// A count of encoder objects at once: 1 or more.
std::optional<unsigned> ParseJobCount(std::string_view text);

}  // namespace yenc_cli
