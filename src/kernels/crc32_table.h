// The 256-entry table of the reflected CRC-32 polynomial, computed at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace yenc {

inline constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

// Entry n is n put through 8 steps of: shift right by 1, and XOR with the
// polynomial when the bit shifted out was 1.
inline constexpr std::array<std::uint32_t, 256> kCrc32Table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t r = n;
    for (int step = 0; step < 8; ++step) r = (r >> 1) ^ ((r & 1u) != 0 ? kCrc32Polynomial : 0u);
    table[n] = r;
  }
  return table;
}();

}  // namespace yenc
