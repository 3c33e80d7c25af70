// The byte shuffles that write the text of 8 encoded bytes, one for each
// pattern of escapes among them (bit i for byte i). The shuffle's source holds
// the 8 bytes, already plus 64 where escaped, in its low half and "=" in its
// high half; an escaped byte's text is "=" (from index 8) and the byte.
#pragma once

#include <array>
#include <cstdint>

namespace yenc::x86 {

inline constexpr std::uint8_t kEqualsIndex = 8;

struct alignas(16) EscapeShuffle {
  std::array<std::uint8_t, 16> from;
};

inline constexpr std::array<EscapeShuffle, 256> kEscapeShuffles = [] {
  std::array<EscapeShuffle, 256> shuffles{};
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    auto &from = shuffles[pattern].from;
    from.fill(kEqualsIndex);
    unsigned place = 0;
    for (std::uint8_t byte = 0; byte < 8; ++byte) {
      if (((pattern >> byte) & 1u) != 0) ++place;
      from[place++] = byte;
    }
  }
  return shuffles;
}();

}  // namespace yenc::x86
