// Slicing-by-8. The reference takes one byte per table look-up, each depending
// on the last: r = (r >> 8) ^ T[(r ^ byte) & 0xFF]. Running that step over a
// byte b followed by k zero bytes is T_k[b], where T_0 = T and
// T_k[n] = (T_{k-1}[n] >> 8) ^ T[T_{k-1}[n] & 0xFF]. Since the CRC is linear,
// eight bytes at once are the XOR of eight look-ups, one per byte, each in the
// table of the number of bytes that follow it, with the register XORed into
// the first four bytes. The eight look-ups are independent of each other.

#include "kernels/crc32_slice8.h"

#include <array>

#include "kernels/crc32.h"
#include "kernels/crc32_kernels.h"
#include "kernels/crc32_table.h"

namespace yenc {

namespace {

using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables kSliceTables = [] {
  SliceTables tables{};
  tables[0] = kCrc32Table;
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = tables[k - 1][n];
      tables[k][n] = (previous >> 8) ^ kCrc32Table[previous & 0xFFu];
    }
  }
  return tables;
}();

std::uint32_t LoadLittleEndian32(const std::uint8_t *p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

std::uint32_t Crc32Slice8Register(std::uint32_t reg, const std::uint8_t *p, std::size_t length) {
  const auto &t = kSliceTables;
  for (; length >= 8; length -= 8, p += 8) {
    const std::uint32_t low = LoadLittleEndian32(p) ^ reg;
    const std::uint32_t high = LoadLittleEndian32(p + 4);
    reg = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
          t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
  }
  for (; length > 0; --length, ++p) reg = (reg >> 8) ^ t[0][(reg ^ *p) & 0xFFu];
  return reg;
}

std::uint32_t Crc32UpdateSlice8(std::uint32_t running, const void *data, std::uint32_t length) {
  if (data == nullptr) return 0;
  return ~Crc32Slice8Register(~running, static_cast<const std::uint8_t *>(data), length);
}

}  // namespace yenc
