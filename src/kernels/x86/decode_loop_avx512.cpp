// The decoding loop with AVX-512: a window is one 64-byte register, its masks
// come from three comparisons, and VPCOMPRESSB packs the bytes kept. The
// packed bytes go out with a plain store: compressing straight to memory is
// slow on some processors.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86 && defined(__x86_64__)

#include <immintrin.h>

#define YENC_VECTOR_ISA YENC_AVX512_ISA
#define YENC_DECODE_LOOP DecodeLoopAvx512

namespace yenc::x86 {

namespace {

struct Window {
  __m512i bytes;
  std::uint64_t equals;
  std::uint64_t cr;
  std::uint64_t lf;
};

YENC_INLINE(YENC_VECTOR_ISA) Window LoadWindow(const std::uint8_t *text) {
  const __m512i bytes = _mm512_loadu_si512(text);
  return {bytes, _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('=')),
          _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')), _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'))};
}

YENC_INLINE(YENC_VECTOR_ISA) void EmitPlain(std::uint8_t *out, const Window &window) {
  _mm512_storeu_si512(out, _mm512_sub_epi8(window.bytes, _mm512_set1_epi8(42)));
}

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, std::uint64_t keep, std::uint64_t escaped) {
  const __m512i less42 = _mm512_sub_epi8(window.bytes, _mm512_set1_epi8(42));
  const __m512i decoded = _mm512_mask_sub_epi8(less42, escaped, less42, _mm512_set1_epi8(64));
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, decoded));
  return static_cast<std::size_t>(_mm_popcnt_u64(keep));
}

YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(std::uint64_t x) { return static_cast<std::size_t>(_mm_popcnt_u64(x)); }

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
