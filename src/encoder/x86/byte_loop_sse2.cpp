// The byte loop with SSE2, 16 source bytes per vector. SSE2 has no byte
// shuffle, so a vector that holds an escape is written byte by byte from its
// first escape on; on random data about two vectors in three hold none.

#include "encoder/x86/x86_kernels.h"

#if YENC_X86

#include <emmintrin.h>

#define YENC_VECTOR_ISA "sse2"
#define YENC_ENCODE_VECTORS EncodeVectorsSse2

namespace yenc::x86 {

namespace {

constexpr std::int32_t kWidth = 16;
constexpr bool kPlainPath = false;

struct Chunk {
  __m128i encoded;
  std::uint32_t mask;
};

YENC_INLINE("sse2") Chunk Load(const std::uint8_t *source) {
  const __m128i encoded = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(source)), _mm_set1_epi8(42));
  __m128i escaped = _mm_cmpeq_epi8(encoded, _mm_setzero_si128());
  for (const char value : {'\t', '\n', '\r', '.', '='}) {
    escaped = _mm_or_si128(escaped, _mm_cmpeq_epi8(encoded, _mm_set1_epi8(value)));
  }
  return {encoded, static_cast<std::uint32_t>(_mm_movemask_epi8(escaped))};
}

// Without POPCNT, which the oldest SSE2 processors lack: sums of bit pairs,
// nibbles and bytes.
YENC_INLINE("sse2") std::size_t CountBits(std::uint32_t x) {
  x -= (x >> 1) & 0x55555555u;
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

template <bool>
YENC_INLINE("sse2") std::ptrdiff_t Store(char *place, const Chunk &chunk) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place), chunk.encoded);
  if (chunk.mask == 0) return kWidth;
  std::uint8_t bytes[kWidth];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), chunk.encoded);
  const auto first = static_cast<std::int32_t>(__builtin_ctz(chunk.mask));
  char *to = place + first;
  for (std::int32_t i = first; i < kWidth; ++i) {
    if (((chunk.mask >> i) & 1u) != 0) {
      *to++ = '=';
      *to++ = static_cast<char>(bytes[i] + 64);
    } else {
      *to++ = static_cast<char>(bytes[i]);
    }
  }
  return to - place;
}

}  // namespace

}  // namespace yenc::x86

#include "encoder/x86/byte_loop_template.h"

#endif
