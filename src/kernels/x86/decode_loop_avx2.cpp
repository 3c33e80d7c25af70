// The decoding loop with AVX2: a window is two 32-byte vectors, one in 32-bit
// code, whose masks come from three comparisons each, and each 16 bytes are
// written by the byte shuffles of decode_compaction.h.

#include "kernels/x86/decode_compaction.h"
#include "kernels/x86/decode_window_mask.h"

#if YENC_X86

#include <immintrin.h>

#define YENC_VECTOR_ISA YENC_AVX2_ISA
#define YENC_DECODE_LOOP DecodeLoopAvx2

namespace yenc::x86 {

namespace {

constexpr int kVectors = kWindowLanes / 2;

struct Window {
  __m256i bytes[kVectors];
  WindowMask equals;
  WindowMask cr;
  WindowMask lf;
};

// Bit i of the result stands for byte i of the window, vector 0 giving bits 0 to 31 and a second
// vector bits 32 to 63.
YENC_INLINE(YENC_VECTOR_ISA) WindowMask Where(const __m256i (&bytes)[kVectors], char value) {
  const __m256i wanted = _mm256_set1_epi8(value);
  WindowMask mask = 0;
  for (int i = 0; i < kVectors; ++i) {
    // The movemask is an int, negative when byte 31 matches; without the unsigned cast, widening
    // 0x80000000 to 64 bits would also set bits 32 to 63.
    mask |= WindowMask{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes[i], wanted)))}
            << (32 * i);
  }
  return mask;
}

// Reads all 32 * kVectors bytes at any alignment, so that many must be readable from `text`.
YENC_INLINE(YENC_VECTOR_ISA) Window LoadWindow(const std::uint8_t *text) {
  Window window;
  for (int i = 0; i < kVectors; ++i) {
    window.bytes[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + 32 * i));
  }
  window.equals = Where(window.bytes, '=');
  window.cr = Where(window.bytes, '\r');
  window.lf = Where(window.bytes, '\n');
  return window;
}

YENC_INLINE(YENC_VECTOR_ISA) WindowMask Find(const Window &window, char value) { return Where(window.bytes, value); }

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, WindowMask keep, WindowMask escaped) {
  std::size_t written = 0;
  for (int i = 0; i < kWindowLanes; ++i) {
    const __m256i vector = window.bytes[i / 2];
    const __m128i lane = i % 2 == 0 ? _mm256_castsi256_si128(vector) : _mm256_extracti128_si256(vector, 1);
    // Each lane starts right after the bytes kept so far and overwrites the zeros EmitLane left
    // there: if lane 0 keeps 13, lane 1 writes from out + 13. As `written` is at most 16 * i, no
    // store passes out + 16 * kWindowLanes.
    written += EmitLane(out + written, lane, static_cast<std::uint32_t>(keep >> (16 * i)),
                        static_cast<std::uint32_t>((escaped >> (16 * i)) & 0xFFFF));
  }
  return written;
}

YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(WindowMask x) {
#if defined(__x86_64__)
  // The 64-bit count exists only in 64-bit code.
  return static_cast<std::size_t>(_mm_popcnt_u64(x));
#else
  return static_cast<std::size_t>(_mm_popcnt_u32(x));
#endif
}

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
