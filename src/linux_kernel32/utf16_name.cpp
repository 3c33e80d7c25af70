#include "linux_kernel32/utf16_name.h"

#include <cstddef>

namespace k32::linux_layer {
namespace {

constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kLowSurrogateLast = 0xDFFF;
// A lone U+DC80..U+DCFF stands for the byte 0x80..0xFF that is no part of
// well-formed UTF-8 in a file name, as Python's surrogateescape has it.
constexpr char32_t kEscapedByteFirst = 0xDC80;
constexpr char32_t kEscapedByteLast = 0xDCFF;

bool IsHighSurrogate(char32_t unit) { return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst; }
bool IsLowSurrogate(char32_t unit) { return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast; }

// Bytes of the UTF-8 form of `point` (a scalar value) into `bytes`; returns how many.
std::size_t EncodeUtf8(char32_t point, char (&bytes)[4]) {
  if (point < 0x80) {
    bytes[0] = static_cast<char>(point);
    return 1;
  }
  if (point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (point >> 6));
    bytes[1] = static_cast<char>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (point & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (point >> 18));
  bytes[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (point & 0x3F));
  return 4;
}

}  // namespace

bool Utf8NameFromUtf16(const WideChar *name, std::span<char> out) {
  std::size_t used = 0;
  for (const WideChar *unit = name; *unit != 0; ++unit) {
    char32_t point = *unit;
    if (IsHighSurrogate(point)) {
      const char32_t low = unit[1];
      if (!IsLowSurrogate(low)) return false;
      point = 0x10000 + ((point - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst);
      ++unit;
    } else if (IsLowSurrogate(point)) {
      if (point < kEscapedByteFirst || point > kEscapedByteLast) return false;
      if (out.size() - used <= 1) return false;
      out[used++] = static_cast<char>(point - kLowSurrogateFirst);
      continue;
    }
    char bytes[4];
    const std::size_t count = EncodeUtf8(point, bytes);
    if (out.size() - used <= count) return false;  // room for the terminator too
    for (std::size_t i = 0; i < count; ++i) out[used++] = bytes[i];
  }
  if (used == out.size()) return false;
  out[used] = '\0';
  return true;
}

}  // namespace k32::linux_layer
