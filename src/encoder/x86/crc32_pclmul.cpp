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
// into one another (n = 128), then over the 16-byte blocks left. The last
// register is itself a 16-byte message with the same CRC from a zero
// register, and the table code takes it and the final bytes. With VPCLMULQDQ
// each register holds two such blocks: four of them fold over 128 bytes at a
// time, then into one another over 32 bytes, and the two halves of the last
// one over 16.
//
// In the reflected form bit 31 - d of a 32-bit value holds the coefficient of
// x^d, and a 64-bit carry-less product comes out one bit short of its
// 128-bit place; so the multiplier that stands for x^n is x^(n-32) mod P,
// reflected and shifted left by one (33 bits).
//
// Measured on an AMD EPYC of the Zen 3 family (shared with other work), over
// 8 KiB blocks, the passes' read size: about 24 GB/s with VPCLMULQDQ, 12 GB/s
// with PCLMULQDQ, against 1.9 GB/s for slicing-by-8 and 0.4 GB/s for the
// reference.

#include "encoder/x86/x86_kernels.h"

#if YENC_X86

#include <immintrin.h>

#include "encoder/crc32_slice8.h"
#include "encoder/crc32_table.h"

namespace yenc::x86 {

namespace {

// x^n mod P in the reflected form: each step multiplies by x, which moves every
// coefficient one bit right, and x^32 becomes the rest of the polynomial.
constexpr std::uint32_t XPowerModP(unsigned n) {
  std::uint32_t r = 0x80000000u;
  for (unsigned i = 0; i < n; ++i) r = (r & 1u) != 0 ? (r >> 1) ^ kCrc32Polynomial : r >> 1;
  return r;
}

// The multiplier that stands for x^n.
constexpr long long Multiplier(unsigned n) { return static_cast<long long>(std::uint64_t{XPowerModP(n - 32)} << 1); }

// Folding over 128, 64, 32 and 16 bytes: x^(n+64) for H, x^n for L. Those
// over 64 and 16 bytes are checked against the values Gopal et al. publish.
constexpr unsigned kOver128Bytes = 1024;
constexpr unsigned kOver64Bytes = 512;
constexpr unsigned kOver32Bytes = 256;
constexpr unsigned kOver16Bytes = 128;
static_assert(Multiplier(kOver64Bytes + 64) == 0x154442bd4 && Multiplier(kOver64Bytes) == 0x1c6e41596);
static_assert(Multiplier(kOver16Bytes + 64) == 0x1751997d0 && Multiplier(kOver16Bytes) == 0x0ccaa009e);

template <unsigned kDistance>
YENC_INLINE("sse2,pclmul") __m128i Multipliers() {
  constexpr long long kForH = Multiplier(kDistance + 64);
  constexpr long long kForL = Multiplier(kDistance);
  return _mm_set_epi64x(kForL, kForH);
}

YENC_INLINE("sse2,pclmul") __m128i Load(const std::uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// A folded over its distance onto `next`. The low half of `multipliers` is for
// H, the high half for L.
YENC_INLINE("sse2,pclmul") __m128i Fold(__m128i a, __m128i next, __m128i multipliers) {
  const __m128i high = _mm_clmulepi64_si128(a, multipliers, 0x00);
  const __m128i low = _mm_clmulepi64_si128(a, multipliers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The CRC of the message that `a` stands for followed by the `left` bytes at p.
YENC_INLINE("sse2,pclmul") std::uint32_t Finish(__m128i a, const std::uint8_t *p, std::size_t left) {
  for (; left >= 16; p += 16, left -= 16) a = Fold(a, Load(p), Multipliers<kOver16Bytes>());
  std::uint8_t folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(folded), a);
  return ~Crc32Slice8Register(Crc32Slice8Register(0, folded, sizeof folded), p, left);
}

YENC_INLINE("avx2,vpclmulqdq,pclmul") __m256i Load256(const std::uint8_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Fold on both 16-byte halves at once.
YENC_INLINE("avx2,vpclmulqdq,pclmul") __m256i Fold256(__m256i a, __m256i next, __m256i multipliers) {
  const __m256i high = _mm256_clmulepi64_epi128(a, multipliers, 0x00);
  const __m256i low = _mm256_clmulepi64_epi128(a, multipliers, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

}  // namespace

YENC_KERNEL("sse2,pclmul") std::uint32_t Crc32UpdatePclmul(std::uint32_t running, const void *data, std::uint32_t length) {
  if (data == nullptr) return 0;
  const auto *p = static_cast<const std::uint8_t *>(data);
  std::size_t left = length;
  if (left < 64) return ~Crc32Slice8Register(~running, p, left);
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(~running)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  for (p += 64, left -= 64; left >= 64; p += 64, left -= 64) {
    x0 = Fold(x0, Load(p), Multipliers<kOver64Bytes>());
    x1 = Fold(x1, Load(p + 16), Multipliers<kOver64Bytes>());
    x2 = Fold(x2, Load(p + 32), Multipliers<kOver64Bytes>());
    x3 = Fold(x3, Load(p + 48), Multipliers<kOver64Bytes>());
  }
  x0 = Fold(x0, x1, Multipliers<kOver16Bytes>());
  x0 = Fold(x0, x2, Multipliers<kOver16Bytes>());
  x0 = Fold(x0, x3, Multipliers<kOver16Bytes>());
  return Finish(x0, p, left);
}

YENC_KERNEL("avx2,vpclmulqdq,pclmul") std::uint32_t Crc32UpdateVpclmul(std::uint32_t running, const void *data,
                                                                      std::uint32_t length) {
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

}  // namespace yenc::x86

#endif
