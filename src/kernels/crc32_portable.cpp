/*
 * Computes the CRC-32 with one table look-up per byte; the eight-byte loop is the single-byte loop
 * unrolled.
 */
#include "kernels/crc32.h"
#include "kernels/crc32_table.h"

namespace yenc {

namespace {

inline std::uint32_t Step(std::uint32_t r, std::uint8_t byte) { return (r >> 8) ^ kCrc32Table[(r ^ byte) & 0xFFu]; }

}  // namespace

std::uint32_t Crc32UpdatePortable(std::uint32_t running, const void *data, std::uint32_t length) {
  if (data == nullptr) return 0;
  const auto *p = static_cast<const std::uint8_t *>(data);
  // Undoes the complement on the previous result, so blocks chain; a first running value of 0
  // gives 0xFFFFFFFF.
  std::uint32_t r = ~running;
  for (; length >= 8; length -= 8, p += 8) {
    r = Step(r, p[0]);
    r = Step(r, p[1]);
    r = Step(r, p[2]);
    r = Step(r, p[3]);
    r = Step(r, p[4]);
    r = Step(r, p[5]);
    r = Step(r, p[6]);
    r = Step(r, p[7]);
  }
  for (; length > 0; --length, ++p) r = Step(r, *p);
  return ~r;
}

}  // namespace yenc
