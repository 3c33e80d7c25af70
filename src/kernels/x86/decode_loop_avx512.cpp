// The decoding loop with AVX-512: a window is one 64-byte register, its masks
// come from three comparisons, and VPCOMPRESSB packs the bytes kept. The
// packed bytes go out with a plain store: compressing straight to memory is
// slow on some processors. The CRC folds the bytes written 64 at a time with
// VPCLMULQDQ as the loop goes, a window behind, so that the bytes are read
// back once their stores have settled.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86 && defined(__x86_64__)

#include <immintrin.h>

#include "kernels/x86/crc32_folding.h"

#define YENC_VECTOR_ISA YENC_AVX512_VPCLMUL_ISA
#define YENC_DECODE_LOOP DecodeLoopAvx512Vpclmul
#define YENC_DECODE_CRC FoldedOutputCrc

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

YENC_INLINE(YENC_VECTOR_ISA) std::uint64_t Find(const Window &window, char value) {
  return _mm512_cmpeq_epi8_mask(window.bytes, _mm512_set1_epi8(value));
}

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, std::uint64_t keep, std::uint64_t escaped) {
  const __m512i less42 = _mm512_sub_epi8(window.bytes, _mm512_set1_epi8(42));
  const __m512i decoded = _mm512_mask_sub_epi8(less42, escaped, less42, _mm512_set1_epi8(64));
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, decoded));
  return static_cast<std::size_t>(_mm_popcnt_u64(keep));
}

YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(std::uint64_t x) {
  return static_cast<std::size_t>(_mm_popcnt_u64(x));
}

class FoldedOutputCrc {
 public:
  YENC_INLINE(YENC_VECTOR_ISA)
  FoldedOutputCrc(std::uint32_t running, const std::uint8_t *out)
      : running_(running),
        out_(out),
        next_(out),
        initial_(_mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~running)))),
        sum_(_mm512_setzero_si512()) {}

  YENC_INLINE(YENC_VECTOR_ISA) void Take(const std::uint8_t *end) {
    if (end - next_ < 2 * kFolded) return;
    // The running value goes into the first 64 bytes, and 0 into the others:
    // the first fold, of a sum of 0, only takes them in.
    const __m512i next = _mm512_xor_si512(Load512(next_), initial_);
    initial_ = _mm512_setzero_si512();
    // Each 16 bytes folded over 64 onto the 16 at the same place of the next 64.
    sum_ = Fold512(sum_, next, Multipliers512<kOver64Bytes>());
    next_ += kFolded;
  }

  YENC_INLINE(YENC_VECTOR_ISA) std::uint32_t Finish(const std::uint8_t *end) const {
    if (next_ == out_) return Crc32UpdatePclmul(running_, out_, static_cast<std::uint32_t>(end - out_));
    const __m128i x = Reduce512(sum_);
    return x86::Finish(x, next_, static_cast<std::size_t>(end - next_));
  }

 private:
  static constexpr std::ptrdiff_t kFolded = 64;

  std::uint32_t running_;
  const std::uint8_t *out_;
  const std::uint8_t *next_;
  __m512i initial_;
  __m512i sum_;
};

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
