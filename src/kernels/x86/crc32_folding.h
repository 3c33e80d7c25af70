// The folding steps of CRC-32 by carry-less multiplication, shared by the CRC
// kernels and the byte loop that computes the CRC as it encodes. How folding
// works is told in crc32_pclmul.cpp.
#pragma once

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/crc32_slice8.h"
#include "kernels/crc32_table.h"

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

// Folding over 256 to 16 bytes: x^(n+64) for H, x^n for L. Those over 64
// and 16 bytes are checked against the values Gopal et al. publish.
constexpr unsigned kOver256Bytes = 2048;
constexpr unsigned kOver192Bytes = 1536;
constexpr unsigned kOver128Bytes = 1024;
constexpr unsigned kOver64Bytes = 512;
constexpr unsigned kOver48Bytes = 384;
constexpr unsigned kOver32Bytes = 256;
constexpr unsigned kOver16Bytes = 128;
static_assert(Multiplier(kOver64Bytes + 64) == 0x154442bd4 && Multiplier(kOver64Bytes) == 0x1c6e41596);
static_assert(Multiplier(kOver16Bytes + 64) == 0x1751997d0 && Multiplier(kOver16Bytes) == 0x0ccaa009e);

template <unsigned kDistance>
YENC_INLINE(YENC_PCLMUL_ISA)
__m128i Multipliers() {
  constexpr long long kForH = Multiplier(kDistance + 64);
  constexpr long long kForL = Multiplier(kDistance);
  return _mm_set_epi64x(kForL, kForH);
}

YENC_INLINE(YENC_PCLMUL_ISA) __m128i Load128(const std::uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// A folded over its distance onto `next`. The low half of `multipliers` is for
// H, the high half for L.
YENC_INLINE(YENC_PCLMUL_ISA) __m128i Fold(__m128i a, __m128i next, __m128i multipliers) {
  const __m128i high = _mm_clmulepi64_si128(a, multipliers, 0x00);
  const __m128i low = _mm_clmulepi64_si128(a, multipliers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Barrett's reduction in the reflected form: P with its x^32 term, and
// floor(x^64 / P), the values Gopal et al. publish (the CRC tests check the
// second against the reference on every length).
constexpr long long kPolynomialWithTop = (static_cast<long long>(kCrc32Polynomial) << 1) | 1;
constexpr long long kQuotient = 0x1f7011641;
static_assert(kPolynomialWithTop == 0x1db710641);
static_assert(Multiplier(96) == 0x163cd6124);

// The CRC register of the message that `a` stands for, the value slicing its
// 16 bytes from 0 gives: two folds take the 128 bits to 64, and Barrett's
// reduction those to 32, four multiplications in all.
YENC_INLINE(YENC_PCLMUL_ISA) std::uint32_t Reduce(__m128i a) {
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(a, Multipliers<kOver16Bytes>(), 0x10), _mm_srli_si128(a, 8));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, Multiplier(96)), 0x00),
                    _mm_srli_si128(x, 4));
  const __m128i barrett = _mm_set_epi64x(kQuotient, kPolynomialWithTop);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x, t), 4)));
}

// The CRC of the message that `a` stands for followed by the `left` bytes at p.
YENC_INLINE(YENC_PCLMUL_ISA) std::uint32_t Finish(__m128i a, const std::uint8_t *p, std::size_t left) {
  for (; left >= 16; p += 16, left -= 16) a = Fold(a, Load128(p), Multipliers<kOver16Bytes>());
  const std::uint32_t reg = Reduce(a);
  return ~(left == 0 ? reg : Crc32Slice8Register(reg, p, left));
}

YENC_INLINE(YENC_VPCLMUL_ISA) __m256i Load256(const std::uint8_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// Fold on both 16-byte halves at once.
YENC_INLINE(YENC_VPCLMUL_ISA) __m256i Fold256(__m256i a, __m256i next, __m256i multipliers) {
  const __m256i high = _mm256_clmulepi64_epi128(a, multipliers, 0x00);
  const __m256i low = _mm256_clmulepi64_epi128(a, multipliers, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

YENC_INLINE(YENC_VPCLMUL512_ISA) __m512i Load512(const std::uint8_t *p) {
  return _mm512_loadu_si512(reinterpret_cast<const __m512i *>(p));
}

// Fold on the four 16-byte quarters at once.
YENC_INLINE(YENC_VPCLMUL512_ISA) __m512i Fold512(__m512i a, __m512i next, __m512i multipliers) {
  const __m512i high = _mm512_clmulepi64_epi128(a, multipliers, 0x00);
  const __m512i low = _mm512_clmulepi64_epi128(a, multipliers, 0x11);
  return _mm512_ternarylogic_epi64(high, low, next, 0x96);
}

template <unsigned kDistance>
YENC_INLINE(YENC_VPCLMUL512_ISA)
__m512i Multipliers512() {
  // The zero-masked forms with every lane chosen, here and below: GCC 12's
  // plain forms start from an undefined register and warn of it.
  return _mm512_maskz_broadcast_i32x4(0xFFFF, Multipliers<kDistance>());
}

// The 16 bytes that stand for the 64 of `a`: its first three quarters folded
// over 48, 32 and 16 bytes onto the last, all at once.
YENC_INLINE(YENC_VPCLMUL512_ISA) __m128i Reduce512(__m512i a) {
  constexpr long long kH48 = Multiplier(kOver48Bytes + 64), kL48 = Multiplier(kOver48Bytes);
  constexpr long long kH32 = Multiplier(kOver32Bytes + 64), kL32 = Multiplier(kOver32Bytes);
  constexpr long long kH16 = Multiplier(kOver16Bytes + 64), kL16 = Multiplier(kOver16Bytes);
  const __m512i multipliers = _mm512_set_epi64(0, 0, kL16, kH16, kL32, kH32, kL48, kH48);
  const __m512i lastQuarter = _mm512_maskz_mov_epi64(0xC0, a);
  const __m512i folded = Fold512(a, lastQuarter, multipliers);
  const __m256i halves = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, folded, 0),
                                          _mm512_maskz_extracti64x4_epi64(0xF, folded, 1));
  return _mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
}

}  // namespace

}  // namespace yenc::x86

#endif
