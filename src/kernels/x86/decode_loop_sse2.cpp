// The decoding loop with SSE2: a window is four vectors. SSE2 cannot move
// bytes within a vector, so a vector that drops a byte or holds an escaped one
// is written byte by byte, each byte stored and the place moved on only for
// those kept.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <emmintrin.h>

#define YENC_VECTOR_ISA YENC_SSE2_ISA
#define YENC_DECODE_LOOP DecodeLoopSse2

namespace yenc::x86 {

namespace {

struct Window {
  __m128i bytes[4];
  std::uint64_t equals;
  std::uint64_t cr;
  std::uint64_t lf;
};

YENC_INLINE(YENC_VECTOR_ISA) std::uint64_t Where(const __m128i (&bytes)[4], char value) {
  const __m128i wanted = _mm_set1_epi8(value);
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], wanted)))} << (16 * i);
  }
  return mask;
}

YENC_INLINE(YENC_VECTOR_ISA) Window LoadWindow(const std::uint8_t *text) {
  Window window;
  for (int i = 0; i < 4; ++i) window.bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + 16 * i));
  window.equals = Where(window.bytes, '=');
  window.cr = Where(window.bytes, '\r');
  window.lf = Where(window.bytes, '\n');
  return window;
}

YENC_INLINE(YENC_VECTOR_ISA) std::uint64_t Find(const Window &window, char value) { return Where(window.bytes, value); }

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, std::uint64_t keep, std::uint64_t escaped) {
  std::size_t written = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i decoded = _mm_sub_epi8(window.bytes[i], _mm_set1_epi8(42));
    const auto keep16 = static_cast<std::uint32_t>((keep >> (16 * i)) & 0xFFFF);
    const auto escaped16 = static_cast<std::uint32_t>((escaped >> (16 * i)) & 0xFFFF);
    if (keep16 == 0xFFFF && escaped16 == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + written), decoded);
      written += 16;
      continue;
    }
    alignas(16) std::uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytes), decoded);
    for (std::uint32_t j = 0; j < 16; ++j) {
      out[written] = static_cast<std::uint8_t>(bytes[j] - (((escaped16 >> j) & 1u) << 6));
      written += (keep16 >> j) & 1u;
    }
  }
  return written;
}

// Without POPCNT, which the oldest SSE2 processors lack: sums of bit pairs,
// nibbles and bytes.
YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
