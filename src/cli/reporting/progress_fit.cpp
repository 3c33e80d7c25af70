/*
 * Shortens a progress line to a width counted in UTF-8 characters, cutting only between
 * characters. FitProgressLine first gives the name what room the details leave; when that is too
 * little, it falls back to a short name and cuts the whole line at the end.
 */
#include "cli/reporting/progress_fit.h"

namespace yenc_cli {

namespace {

constexpr std::string_view kEllipsis = "...";
// Fewer characters than this of a name say nothing; the numbers give way instead.
constexpr std::size_t kShortestName = 8;

bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += Continues(byte) ? 0u : 1u;
  return count;
}

// The first `count` characters.
std::string_view Head(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    // Only a byte that starts a character uses up the count, so the last character kept takes its
    // continuation bytes along.
    if (!Continues(text[end]) && count-- == 0) break;
  }
  return text.substr(0, end);
}

// The last `count` characters.
std::string_view Tail(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  while (start > 0 && count > 0) {
    --start;
    if (!Continues(text[start])) --count;
  }
  return text.substr(start);
}

}  // namespace

std::string FitProgressLine(std::string_view name, std::string_view details, std::size_t width) {
  const std::size_t nameWidth = Characters(name);
  const std::size_t detailsWidth = Characters(details);
  if (nameWidth + detailsWidth <= width) return std::string(name).append(details);
  const std::size_t room = width > detailsWidth ? width - detailsWidth : 0;
  if (room >= kShortestName && room > kEllipsis.size()) {
    // With width 79, details of 49 and a name of 60 characters, room is 30 and kept 27: 14 from
    // the start, 13 from the end.
    const std::size_t kept = room - kEllipsis.size();
    return std::string(Head(name, kept - kept / 2)).append(kEllipsis).append(Tail(name, kept / 2)).append(details);
  }
  // The fallback name takes at most 8 characters: 5 and the dots.
  const std::string shortName = nameWidth <= kShortestName
                                    ? std::string(name)
                                    : std::string(Head(name, kShortestName - kEllipsis.size())).append(kEllipsis);
  return std::string(Head(shortName + std::string(details), width));
}

}  // namespace yenc_cli
