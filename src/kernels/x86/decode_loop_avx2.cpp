// The decoding loop with AVX2: a window is two 32-byte vectors, whose masks
// come from three comparisons each, and each 16 bytes are written by the byte
// shuffles of decode_compaction.h.

#include "kernels/x86/decode_compaction.h"

#if YENC_X86

#include <immintrin.h>

#define YENC_VECTOR_ISA YENC_AVX2_ISA
#define YENC_DECODE_LOOP DecodeLoopAvx2

namespace yenc::x86 {

namespace {

struct Window {
  __m256i bytes[2];
  std::uint64_t equals;
  std::uint64_t cr;
  std::uint64_t lf;
};

YENC_INLINE(YENC_VECTOR_ISA) std::uint64_t Where(const __m256i (&bytes)[2], char value) {
  const __m256i wanted = _mm256_set1_epi8(value);
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes[0], wanted)));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes[1], wanted)));
  return std::uint64_t{high} << 32 | low;
}

YENC_INLINE(YENC_VECTOR_ISA) Window LoadWindow(const std::uint8_t *text) {
  Window window;
  for (int i = 0; i < 2; ++i) window.bytes[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + 32 * i));
  window.equals = Where(window.bytes, '=');
  window.cr = Where(window.bytes, '\r');
  window.lf = Where(window.bytes, '\n');
  return window;
}

YENC_INLINE(YENC_VECTOR_ISA) std::uint64_t Find(const Window &window, char value) { return Where(window.bytes, value); }

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, std::uint64_t keep, std::uint64_t escaped) {
  const __m128i lanes[4] = {_mm256_castsi256_si128(window.bytes[0]), _mm256_extracti128_si256(window.bytes[0], 1),
                            _mm256_castsi256_si128(window.bytes[1]), _mm256_extracti128_si256(window.bytes[1], 1)};
  std::size_t written = 0;
  for (int i = 0; i < 4; ++i) {
    written += EmitLane(out + written, lanes[i], static_cast<std::uint32_t>(keep >> (16 * i)),
                        static_cast<std::uint32_t>((escaped >> (16 * i)) & 0xFFFF));
  }
  return written;
}

YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(std::uint64_t x) {
#if defined(__x86_64__)
  return static_cast<std::size_t>(_mm_popcnt_u64(x));
#else
  return static_cast<std::size_t>(_mm_popcnt_u32(static_cast<std::uint32_t>(x)) +
                                  _mm_popcnt_u32(static_cast<std::uint32_t>(x >> 32)));
#endif
}

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
