/*
 * Parses a choice of parts such as 3,17-20 and answers questions about it. Parts are kept as
 * ranges, so even a huge choice takes little memory. ParsePartList leaves them sorted and without
 * overlaps, and the other functions count on that.
 */
#include "cli/options/part_list.h"

#include <algorithm>
#include <charconv>

namespace yenc_cli {

namespace {

std::optional<std::int64_t> PartNumber(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number < 1) return std::nullopt;
  return number;
}

}  // namespace

std::optional<PartList> ParsePartList(std::string_view text) {
  PartList parts;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    // A missing bound, as in "3-" or "-5", reaches PartNumber as empty text and is refused, and so
    // is the empty item after a closing comma.
    const auto first = PartNumber(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : PartNumber(item.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    parts.push_back({*first, *last});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Sorting by first lets one pass join overlaps and neighbours: 17-20,3,18-25,4 becomes
  // 3-4,17-25.
  std::sort(parts.begin(), parts.end(), [](const PartRange &a, const PartRange &b) { return a.first < b.first; });
  PartList joined;
  for (const PartRange &range : parts) {
    if (!joined.empty() && range.first <= joined.back().last + 1) {
      joined.back().last = std::max(joined.back().last, range.last);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

std::optional<PartList> PartsOfSet(const std::optional<PartList> &chosen, std::int64_t count) {
  if (!chosen) return PartList{{1, count}};
  // The last range holds the highest part, so one comparison covers the whole list.
  if (!chosen->empty() && chosen->back().last > count) return std::nullopt;
  return *chosen;
}

std::int64_t CountOf(const PartList &parts) {
  std::int64_t count = 0;
  for (const PartRange &range : parts) count += range.last - range.first + 1;
  return count;
}

std::int64_t PartAt(const PartList &parts, std::int64_t index) {
  for (const PartRange &range : parts) {
    const std::int64_t length = range.last - range.first + 1;
    // In 3-4,17-25, index 2 passes the first range, becomes 0 and gives part 17. An index beyond
    // the list gives 0, which is no part's number.
    if (index < length) return range.first + index;
    index -= length;
  }
  return 0;
}

}  // namespace yenc_cli
