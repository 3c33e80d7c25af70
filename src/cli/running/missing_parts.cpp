/*
 * Builds the sentence from the part numbers that a set holds. Gaps finds the missing runs up to
 * the set's total or, when that is 0, up to the highest part seen, and Listed puts them into
 * words. Without a total the end of the set is unknown, so the text says that more may be missing.
 */
#include "cli/running/missing_parts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace yenc_cli {

namespace {

// More would drown the line; the count says the rest.
constexpr std::size_t kRangesShown = 8;
constexpr std::size_t kFailedFilesShown = 3;

// The runs of numbers in 1..last that the set lacks.
std::vector<std::pair<std::int32_t, std::int32_t>> Gaps(const DecodeSet &set, std::int32_t last) {
  // Relies on the parts coming in rising order: 1, 2, 4 and 8 with last 12 give 3 to 3, 5 to 7 and
  // 9 to 12.
  std::vector<std::pair<std::int32_t, std::int32_t>> gaps;
  std::int32_t next = 1;
  for (const std::int32_t part : set.parts) {
    if (part > last) break;
    if (part > next) gaps.emplace_back(next, part - 1);
    next = std::max(next, part + 1);
  }
  if (next <= last) gaps.emplace_back(next, last);
  return gaps;
}

std::string Listed(const std::vector<std::pair<std::int32_t, std::int32_t>> &gaps) {
  std::string text;
  const std::size_t shown = std::min(gaps.size(), kRangesShown);
  for (std::size_t index = 0; index < shown; ++index) {
    // The closing "and" belongs before the last run only when all are shown. Ten runs show eight
    // with commas, then "and 2 more runs".
    if (index > 0) text += index + 1 == shown && shown == gaps.size() ? " and " : ", ";
    const auto [first, last] = gaps[index];
    text += std::to_string(first);
    if (last > first) text += (last == first + 1 ? " and " : " to ") + std::to_string(last);
  }
  if (shown < gaps.size()) text += " and " + std::to_string(gaps.size() - shown) + " more runs";
  return text;
}

// The text brings its own leading space or is empty, so it can be appended as it is. Five files
// give three names "and 2 more failed)".
std::string FailedFiles(const DecodeSet &set) {
  if (set.failedFiles.empty()) return "";
  std::string text = " (";
  const std::size_t shown = std::min(set.failedFiles.size(), kFailedFilesShown);
  for (std::size_t index = 0; index < shown; ++index) text += (index > 0 ? ", " : "") + set.failedFiles[index];
  if (shown < set.failedFiles.size()) text += " and " + std::to_string(set.failedFiles.size() - shown) + " more";
  return text + " failed)";
}

}  // namespace

std::string MissingParts(const DecodeSet &set) {
  const std::string failed = FailedFiles(set);
  if (set.parts.empty()) return "incomplete: no part of it passed its checks" + failed;
  const std::int32_t seen = *set.parts.rbegin();
  const std::string noTotal = " (no part gives the total)";
  const auto gaps = Gaps(set, set.total > 0 ? set.total : seen);
  // No gap up to the total means that every number is there, so what is missing lies in the bytes.
  if (gaps.empty()) {
    if (set.total > 0) return "incomplete: bytes are missing that no part gave" + failed;
    return "incomplete: parts after " + std::to_string(seen) + " are missing" + noTotal + failed;
  }
  // A single run can still be plural: 5 to 7 is one gap but three parts.
  const bool many = gaps.size() > 1 || gaps.front().second > gaps.front().first;
  std::string text = std::string("incomplete: ") + (many ? "parts " : "part ") + Listed(gaps);
  if (set.total > 0) text += " of " + std::to_string(set.total);
  text += many ? " are missing" : " is missing";
  if (set.total == 0) text += ", perhaps more after " + std::to_string(seen) + noTotal;
  return text + failed;
}

}  // namespace yenc_cli
