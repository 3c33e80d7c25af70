// The decoding loop with SSE2: a window is four vectors, two in 32-bit code. SSE2 cannot move
// bytes within a vector, so a vector that drops a byte or holds an escaped one
// is written byte by byte, each byte stored and the place moved on only for
// those kept.

#include "kernels/x86/decode_window128.h"

#if YENC_X86

#define YENC_VECTOR_ISA YENC_SSE2_ISA
#define YENC_DECODE_LOOP DecodeLoopSse2

namespace yenc::x86 {

namespace {

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, WindowMask keep, WindowMask escaped) {
  std::size_t written = 0;
  for (int i = 0; i < kWindowLanes; ++i) {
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

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
