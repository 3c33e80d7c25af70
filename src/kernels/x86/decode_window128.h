// A decoding window as 128-bit vectors, for the SSE2 and SSSE3 decoding loops
// (see decode_loop_template.h).
#pragma once

#include "kernels/x86/decode_window_mask.h"
#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace yenc::x86 {

namespace {

struct Window {
  __m128i bytes[kWindowLanes];
  WindowMask equals;
  WindowMask cr;
  WindowMask lf;
};

YENC_INLINE(YENC_SSE2_ISA) WindowMask Where(const __m128i (&bytes)[kWindowLanes], char value) {
  const __m128i wanted = _mm_set1_epi8(value);
  WindowMask mask = 0;
  for (int i = 0; i < kWindowLanes; ++i) {
    mask |= WindowMask{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], wanted)))} << (16 * i);
  }
  return mask;
}

YENC_INLINE(YENC_SSE2_ISA) Window LoadWindow(const std::uint8_t *text) {
  Window window;
  for (int i = 0; i < kWindowLanes; ++i)
    window.bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * i));
  window.equals = Where(window.bytes, '=');
  window.cr = Where(window.bytes, '\r');
  window.lf = Where(window.bytes, '\n');
  return window;
}

YENC_INLINE(YENC_SSE2_ISA) WindowMask Find(const Window &window, char value) { return Where(window.bytes, value); }

// Without POPCNT, which the oldest SSE2 and SSSE3 processors lack: sums of bit
// pairs, nibbles and bytes.
YENC_INLINE(YENC_SSE2_ISA) std::size_t CountBits(WindowMask x) {
  constexpr auto kOnes = static_cast<WindowMask>(~WindowMask{0});
  x -= (x >> 1) & (kOnes / 3);
  x = (x & (kOnes / 5)) + ((x >> 2) & (kOnes / 5));
  x = (x + (x >> 4)) & (kOnes / 17);
  return static_cast<std::size_t>(static_cast<WindowMask>(x * (kOnes / 255)) >> (8 * sizeof(WindowMask) - 8));
}

}  // namespace

}  // namespace yenc::x86

#endif
