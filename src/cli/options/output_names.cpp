/*
 * Makes the names of encoded files and recognizes them again. OutputFileName and OfAnotherSet must
 * agree on the pattern, a dot, the padded part number and the suffix, with Width giving the
 * padding for both; a change to one needs the same change in the other.
 */
#include "cli/options/output_names.h"

#include <algorithm>

namespace yenc_cli {

namespace {

constexpr std::string_view kSuffix = ".yenc";

std::string ZeroPadded(std::int64_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t Width(std::int64_t partCount) { return std::to_string(partCount).size(); }

}  // namespace

std::int64_t CountParts(std::int64_t size, std::int32_t partSize) {
  // Rounds up without adding to size first, which could overflow: 2500 bytes in parts of 1000 give
  // 2 + 1 = 3. partSize must not be 0.
  return size / partSize + (size % partSize != 0 ? 1 : 0);
}

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // "a/b//" gives "b". A path of slashes alone is cut to "/", and its base name is empty.
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool HoldsControlCharacter(std::string_view name) {
  for (const char c : name) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would count as below 0x20
    // without the cast.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::string InFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path += name;
}

std::string OutputFileName(std::string_view name, std::int64_t part, std::int64_t partCount) {
  std::string fileName(name);
  // Part 7 of 120 becomes NAME.007.yenc.
  if (partCount > 1) fileName.append(".").append(ZeroPadded(part, Width(partCount)));
  return fileName.append(kSuffix);
}

bool OfAnotherSet(std::string_view fileName, std::string_view name, std::int64_t partCount) {
  // The length test keeps name and suffix from overlapping, so the subtraction below cannot wrap
  // around.
  if (fileName.size() < name.size() + kSuffix.size() || !fileName.starts_with(name) || !fileName.ends_with(kSuffix)) {
    return false;
  }
  std::string_view middle = fileName.substr(name.size(), fileName.size() - name.size() - kSuffix.size());
  if (middle.empty()) return partCount > 1;
  if (middle.front() != '.') return false;
  middle.remove_prefix(1);
  // Parts count from 1, so a number of zeros alone belongs to no set.
  if (!AllDigits(middle) || std::all_of(middle.begin(), middle.end(), [](char c) { return c == '0'; })) return false;
  // For 12 parts, "005" has another width and is foreign; "05" is this set's own, and "13" is not.
  if (partCount <= 1 || middle.size() != Width(partCount)) return true;
  // Of the same width: another set's only beyond this one's last part.
  return std::stoll(std::string(middle)) > partCount;
}

std::string_view PartOwner(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || !AllDigits(name.substr(dot + 1))) return {};
  return name.substr(0, dot);
}

}  // namespace yenc_cli
