// A decoding window as four 128-bit vectors, for the SSE2 and SSSE3 decoding
// loops (see decode_loop_template.h).
#pragma once

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace yenc::x86 {

namespace {

struct Window {
  __m128i bytes[4];
  std::uint64_t equals;
  std::uint64_t cr;
  std::uint64_t lf;
};

YENC_INLINE(YENC_SSE2_ISA) std::uint64_t Where(const __m128i (&bytes)[4], char value) {
  const __m128i wanted = _mm_set1_epi8(value);
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], wanted)))} << (16 * i);
  }
  return mask;
}

YENC_INLINE(YENC_SSE2_ISA) Window LoadWindow(const std::uint8_t *text) {
  Window window;
  for (int i = 0; i < 4; ++i) window.bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * i));
  window.equals = Where(window.bytes, '=');
  window.cr = Where(window.bytes, '\r');
  window.lf = Where(window.bytes, '\n');
  return window;
}

YENC_INLINE(YENC_SSE2_ISA) std::uint64_t Find(const Window &window, char value) { return Where(window.bytes, value); }

// Without POPCNT, which the oldest SSE2 and SSSE3 processors lack: sums of bit
// pairs, nibbles and bytes.
YENC_INLINE(YENC_SSE2_ISA) std::size_t CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

}  // namespace

}  // namespace yenc::x86

#endif
