// The byte loop with SSE2, 16 source bytes per vector. SSE2 has no byte
// shuffle: the text of a vector with a few escapes is made in two registers,
// one "=" at a time, each moving the bytes after it one place up; one with
// many is written byte by byte from its first escape on. On random data about
// two vectors in three hold none.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <emmintrin.h>

#define YENC_VECTOR_ISA YENC_SSE2_ISA
#define YENC_BYTE_LOOP ByteLoopSse2

namespace yenc::x86 {

namespace {

constexpr std::int32_t kWidth = 16;
constexpr bool kPlainPath = false;

struct Chunk {
  __m128i encoded;
  __m128i escaped;
  std::uint32_t mask;
};

YENC_INLINE(YENC_VECTOR_ISA) __m128i BytesEqual(__m128i bytes, char value) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value));
}

YENC_INLINE(YENC_VECTOR_ISA) Chunk Load(const std::uint8_t *source) {
  const __m128i encoded = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(source)), _mm_set1_epi8(42));
  // Spelt out: at -O2 a loop over the values is not unrolled.
  const __m128i escaped =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(BytesEqual(encoded, '\0'), BytesEqual(encoded, '\t')),
                                _mm_or_si128(BytesEqual(encoded, '\n'), BytesEqual(encoded, '\r'))),
                   _mm_or_si128(BytesEqual(encoded, '.'), BytesEqual(encoded, '=')));
  return {encoded, escaped, static_cast<std::uint32_t>(_mm_movemask_epi8(escaped))};
}

// Without POPCNT, which the oldest SSE2 processors lack: sums of bit pairs,
// nibbles and bytes.
YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(std::uint32_t x) {
  x -= (x >> 1) & 0x55555555u;
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// Puts "=" at character `place` of the text held in `low` and `high`, and
// moves the characters from there on one place up.
YENC_INLINE(YENC_VECTOR_ISA) void InsertEquals(__m128i &low, __m128i &high, std::uint32_t place) {
  const __m128i lowIndex = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i highIndex = _mm_add_epi8(lowIndex, _mm_set1_epi8(16));
  const __m128i at = _mm_set1_epi8(static_cast<char>(place));
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i lowMoved = _mm_slli_si128(low, 1);
  const __m128i highMoved = _mm_or_si128(_mm_slli_si128(high, 1), _mm_srli_si128(low, 15));
  const __m128i lowKept = _mm_cmpgt_epi8(at, lowIndex);
  const __m128i highKept = _mm_cmpgt_epi8(at, highIndex);
  const __m128i lowIsEquals = _mm_cmpeq_epi8(at, lowIndex);
  const __m128i highIsEquals = _mm_cmpeq_epi8(at, highIndex);
  low = _mm_or_si128(_mm_or_si128(_mm_and_si128(lowKept, low), _mm_and_si128(lowIsEquals, equals)),
                     _mm_andnot_si128(_mm_or_si128(lowKept, lowIsEquals), lowMoved));
  high = _mm_or_si128(_mm_or_si128(_mm_and_si128(highKept, high), _mm_and_si128(highIsEquals, equals)),
                      _mm_andnot_si128(_mm_or_si128(highKept, highIsEquals), highMoved));
}

// The text byte by byte from the first escape on, for vectors that hold many.
YENC_INLINE(YENC_VECTOR_ISA) std::ptrdiff_t StoreBytes(char *place, const Chunk &chunk) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place), chunk.encoded);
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

// Up to this many escapes, a vector's text is made in registers.
constexpr std::size_t kFewEscapes = 3;

template <bool>
YENC_INLINE(YENC_VECTOR_ISA) std::ptrdiff_t Store(char *place, const Chunk &chunk) {
  if (chunk.mask == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(place), chunk.encoded);
    return kWidth;
  }
  if (CountBits(chunk.mask) > kFewEscapes) return StoreBytes(place, chunk);
  __m128i low = _mm_add_epi8(chunk.encoded, _mm_and_si128(chunk.escaped, _mm_set1_epi8(64)));
  __m128i high = _mm_setzero_si128();
  std::uint32_t escapes = 0;
  for (std::uint32_t rest = chunk.mask; rest != 0; rest &= rest - 1) {
    InsertEquals(low, high, static_cast<std::uint32_t>(__builtin_ctz(rest)) + escapes++);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place), low);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place + 16), high);
  return kWidth + static_cast<std::ptrdiff_t>(escapes);
}

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/byte_loop_template.h"

#endif
