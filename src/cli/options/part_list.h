// The parts that --parts names, as "3,17-20": ranges of part numbers in
// ascending order, joined where they meet or overlap.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace yenc_cli {

struct PartRange {
  std::int64_t first;
  std::int64_t last;  // inclusive
};

using PartList = std::vector<PartRange>;

// None when the text is not a comma-separated list of part numbers (1 or
// more) and ranges FIRST-LAST with FIRST <= LAST.
std::optional<PartList> ParsePartList(std::string_view text);

// The parts to encode of a set of `count` parts: all of them, or those that
// `chosen` names. None when `chosen` names a part beyond `count`.
std::optional<PartList> PartsOfSet(const std::optional<PartList> &chosen, std::int64_t count);

// How many parts the ranges hold, and the one at `index` (0 for the first).
std::int64_t CountOf(const PartList &parts);
std::int64_t PartAt(const PartList &parts, std::int64_t index);

}  // namespace yenc_cli
