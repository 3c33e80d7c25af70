// The host's strings as a plugin sees them: a record of four words. Word 2
// points to the buffer, whose text starts one byte after it; word 4 is the
// byte length. Word 1 marks the record live or released and word 3 holds the
// room of the buffer, so a length word set beyond the room is noticed.
#pragma once

#include <cstdint>
#include <string_view>

namespace emulated_host {

struct HostStringRecord;
using HostString = HostStringRecord *;

inline constexpr std::size_t kStringWords = 4;

inline std::intptr_t *StringWords(HostString s) { return reinterpret_cast<std::intptr_t *>(s); }

// The text of a string as the plugin would read it; a null string reads as empty.
inline std::string_view TextOf(HostString s) {
  if (s == nullptr) return {};
  const std::intptr_t *words = StringWords(s);
  return {reinterpret_cast<const char *>(words[1]) + 1, static_cast<std::size_t>(words[3])};
}

}  // namespace emulated_host
