#include "cli/options/output_names.h"

namespace yenc_cli {

namespace {

std::string InFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path += name;
}

std::string ZeroPadded(std::int64_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::int64_t CountParts(std::int64_t size, std::int32_t partSize) {
  return size / partSize + (size % partSize != 0 ? 1 : 0);
}

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool HoldsControlCharacter(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

std::vector<std::string> OutputNames(std::string_view folder, std::string_view name, std::int64_t partCount) {
  const std::string base(name);
  if (partCount <= 1) return {InFolder(folder, base + ".yenc")};
  const std::size_t width = std::to_string(partCount).size();
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(partCount));
  for (std::int64_t part = 1; part <= partCount; ++part) {
    names.push_back(InFolder(folder, base + "." + ZeroPadded(part, width) + ".yenc"));
  }
  return names;
}

}  // namespace yenc_cli
