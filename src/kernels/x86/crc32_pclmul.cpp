// CRC-32 by folding with carry-less multiplication (PCLMULQDQ), after
// Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
// Instruction" (Intel, 2009).
//
// Without the complements on entry and exit, the CRC register after a message
// M is M(x) * x^32 mod P(x), over GF(2). XORing the register into the first
// four bytes turns a running CRC into such a message. Only M mod P matters,
// so the message may be shortened by any step that keeps it congruent.
//
// Folding is that step. Take 16 bytes A that stand n bits before the 16 bytes
// B (in a reflected CRC the first byte holds the highest powers). Split A into
// its first 8 bytes H and its last 8 bytes L: A contributes
//   H * x^(n+64) + L * x^n  ==  H * (x^(n+64) mod P) + L * (x^n mod P)
// at B's place, two products of 64 by 32 bits that fit in 128 bits, and are
// XORed into B. Four registers fold over 64 bytes at a time (n = 512), then
// into one another (n = 128), then over the 16-byte blocks left. With
// VPCLMULQDQ each register holds two such blocks: four of them fold over 128
// bytes at a time, then into one another over 32 bytes, and the two halves of
// the last one over 16. On 512-bit registers each holds four: four registers
// fold over 256 bytes at a time, the first three onto the last over 192, 128
// and 64 bytes, then that one over the 64-byte blocks left, and its four
// quarters onto its last over 48, 32 and 16 bytes.
//
// The last 16 bytes are a message with the same CRC from a zero register.
// Two more folds take them to 64 bits, 8 bytes of zeros after a 4-byte
// message, and Barrett's reduction finds that message's CRC register with two
// multiplications instead of a division by P (crc32_folding.h, Reduce). The
// bytes after the last 16-byte block go through the tables.
//
// In the reflected form bit 31 - d of a 32-bit value holds the coefficient of
// x^d, and a 64-bit carry-less product comes out one bit short of its
// 128-bit place; so the multiplier that stands for x^n is x^(n-32) mod P,
// reflected and shifted left by one (33 bits).

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include "kernels/x86/crc32_folding.h"

namespace yenc::x86 {

YENC_KERNEL(YENC_PCLMUL_ISA)
std::uint32_t Crc32UpdatePclmul(std::uint32_t running, const void *data, std::uint32_t length) {
  if (data == nullptr) return 0;
  const auto *p = static_cast<const std::uint8_t *>(data);
  std::size_t left = length;
  if (left < 64) return ~Crc32Slice8Register(~running, p, left);
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(~running)));
  __m128i x1 = Load128(p + 16);
  __m128i x2 = Load128(p + 32);
  __m128i x3 = Load128(p + 48);
  for (p += 64, left -= 64; left >= 64; p += 64, left -= 64) {
    x0 = Fold(x0, Load128(p), Multipliers<kOver64Bytes>());
    x1 = Fold(x1, Load128(p + 16), Multipliers<kOver64Bytes>());
    x2 = Fold(x2, Load128(p + 32), Multipliers<kOver64Bytes>());
    x3 = Fold(x3, Load128(p + 48), Multipliers<kOver64Bytes>());
  }
  x0 = Fold(x0, x1, Multipliers<kOver16Bytes>());
  x0 = Fold(x0, x2, Multipliers<kOver16Bytes>());
  x0 = Fold(x0, x3, Multipliers<kOver16Bytes>());
  return Finish(x0, p, left);
}

YENC_KERNEL(YENC_VPCLMUL_ISA)
std::uint32_t Crc32UpdateVpclmul(std::uint32_t running, const void *data, std::uint32_t length) {
  if (data == nullptr) return 0;
  const auto *p = static_cast<const std::uint8_t *>(data);
  std::size_t left = length;
  if (left < 128) return Crc32UpdatePclmul(running, data, length);
  const __m256i over128Bytes = _mm256_broadcastsi128_si256(Multipliers<kOver128Bytes>());
  const __m256i over32Bytes = _mm256_broadcastsi128_si256(Multipliers<kOver32Bytes>());
  __m256i y0 = _mm256_xor_si256(Load256(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(~running))));
  __m256i y1 = Load256(p + 32);
  __m256i y2 = Load256(p + 64);
  __m256i y3 = Load256(p + 96);
  for (p += 128, left -= 128; left >= 128; p += 128, left -= 128) {
    y0 = Fold256(y0, Load256(p), over128Bytes);
    y1 = Fold256(y1, Load256(p + 32), over128Bytes);
    y2 = Fold256(y2, Load256(p + 64), over128Bytes);
    y3 = Fold256(y3, Load256(p + 96), over128Bytes);
  }
  y0 = Fold256(y0, y1, over32Bytes);
  y0 = Fold256(y0, y2, over32Bytes);
  y0 = Fold256(y0, y3, over32Bytes);
  const __m128i x = Fold(_mm256_castsi256_si128(y0), _mm256_extracti128_si256(y0, 1), Multipliers<kOver16Bytes>());
  return Finish(x, p, left);
}

#if defined(__x86_64__)
YENC_KERNEL(YENC_VPCLMUL512_ISA)
std::uint32_t Crc32UpdateVpclmul512(std::uint32_t running, const void *data, std::uint32_t length) {
  if (data == nullptr) return 0;
  const auto *p = static_cast<const std::uint8_t *>(data);
  std::size_t left = length;
  if (left < 256) return Crc32UpdateVpclmul(running, data, length);
  const __m512i over256Bytes = Multipliers512<kOver256Bytes>();
  __m512i z0 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~running))));
  __m512i z1 = Load512(p + 64);
  __m512i z2 = Load512(p + 128);
  __m512i z3 = Load512(p + 192);
  for (p += 256, left -= 256; left >= 256; p += 256, left -= 256) {
    z0 = Fold512(z0, Load512(p), over256Bytes);
    z1 = Fold512(z1, Load512(p + 64), over256Bytes);
    z2 = Fold512(z2, Load512(p + 128), over256Bytes);
    z3 = Fold512(z3, Load512(p + 192), over256Bytes);
  }
  // The first three onto the last, each over its distance from it.
  z3 = Fold512(z2, z3, Multipliers512<kOver64Bytes>());
  z3 = _mm512_ternarylogic_epi64(Fold512(z0, _mm512_setzero_si512(), Multipliers512<kOver192Bytes>()),
                                 Fold512(z1, _mm512_setzero_si512(), Multipliers512<kOver128Bytes>()), z3, 0x96);
  for (; left >= 64; p += 64, left -= 64) z3 = Fold512(z3, Load512(p), Multipliers512<kOver64Bytes>());
  return Finish(Reduce512(z3), p, left);
}
#endif

}  // namespace yenc::x86

#endif
