// Access to host strings. A host string is a record of words: word 2 points to
// the buffer, whose text starts one byte after it, and word 4 is the byte
// length. A null host string reads as length 0 and empty text.
#pragma once

#include <cstdint>
#include <string_view>

namespace yenc {

struct HostStringRecord;
using HostString = HostStringRecord *;

inline std::intptr_t *StringWords(HostString s) { return reinterpret_cast<std::intptr_t *>(s); }

// The writable text of a string that exists.
inline char *StringBytes(HostString s) { return reinterpret_cast<char *>(StringWords(s)[1]) + 1; }

inline std::intptr_t StringLength(HostString s) { return s == nullptr ? 0 : StringWords(s)[3]; }

inline void SetStringLength(HostString s, std::intptr_t length) { StringWords(s)[3] = length; }

inline std::string_view StringView(HostString s) {
  if (s == nullptr) return {};
  return {StringBytes(s), static_cast<std::size_t>(StringLength(s))};
}

}  // namespace yenc
