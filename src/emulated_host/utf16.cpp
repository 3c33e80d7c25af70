#include "emulated_host/utf16.h"

#include <cstdint>
#include <optional>

namespace emulated_host {

namespace {

// The lead byte of a sequence of two, three or four bytes: its marker bits,
// the number of bytes that follow, and the smallest value it may carry (a
// smaller one is an overlong form).
struct SequenceForm {
  unsigned char mask;
  unsigned char marker;
  std::size_t trailing;
  char32_t smallest;
};

constexpr SequenceForm kForms[] = {{0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};

// The code point starting at text[at], advancing `at` past it; none when malformed.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t &at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  for (const SequenceForm &form : kForms) {
    if ((lead & form.mask) != form.marker) continue;
    char32_t value = lead & static_cast<unsigned char>(~form.mask);
    for (std::size_t left = form.trailing; left > 0; --left) {
      if (at == text.size()) return std::nullopt;
      const auto next = static_cast<unsigned char>(text[at++]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3Fu);
    }
    if (value < form.smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// A byte that is no part of well-formed UTF-8 becomes the lone surrogate
// U+DC00 + the byte (U+DC80..U+DCFF), as Python's surrogateescape maps it.
constexpr char32_t kEscapedBytes = 0xDC00;

void AppendUnit(std::string &bytes, char32_t unit) {
  bytes.push_back(static_cast<char>(unit & 0xFFu));
  bytes.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

std::string Utf16LeFromUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lead = at;
    const std::optional<char32_t> point = NextCodePoint(text, at);
    if (!point.has_value()) {
      // The lead byte alone is taken; what follows it is read afresh.
      at = lead + 1;
      AppendUnit(bytes, kEscapedBytes + static_cast<unsigned char>(text[lead]));
      continue;
    }
    if (*point < 0x10000) {
      AppendUnit(bytes, *point);
    } else {
      const char32_t offset = *point - 0x10000;
      AppendUnit(bytes, 0xD800 + (offset >> 10));
      AppendUnit(bytes, 0xDC00 + (offset & 0x3FFu));
    }
  }
  return bytes;
}

}  // namespace emulated_host
