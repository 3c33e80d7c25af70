// The vectors of the SSSE3 byte loops, 16 source bytes each, for
// byte_loop_template.h: the method of avx2_vectors.h on 128-bit registers.
// The escapes are found with one byte shuffle by low nibble, and the text is
// made 8 bytes at a time by the shuffles of escape_tables.h, without a branch
// on the escapes. The escapes of the first group, which place the second, are
// summed by PSADBW: the processors of SSSE3 before Nehalem lack POPCNT, and a
// table of counts is slower. When a read starts with vectors
// that hold none (zeros, ASCII text), a branch pays, and such vectors are
// stored whole.

#pragma once

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/x86/escape_tables.h"

namespace yenc::x86 {

namespace {

constexpr std::int32_t kWidth = 16;
constexpr bool kPlainPath = true;

struct Chunk {
  // The source bytes, for a CRC folded from them.
  __m128i source;
  __m128i encoded;
  __m128i escaped;
  std::uint32_t mask;
};

YENC_INLINE(YENC_SSSE3_ISA) Chunk Load(const std::uint8_t *source) {
  // Entries for the nibbles of NUL, TAB, LF, CR and the full stop; 0 elsewhere
  // matches no byte of that nibble. Bytes from 0x80 up shuffle to 0, unmatched.
  const __m128i byNibble = _mm_setr_epi8(0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x0A, 0, 0, 0x0D, 0x2E, 0);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source));
  const __m128i encoded = _mm_add_epi8(bytes, _mm_set1_epi8(42));
  const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi8(encoded, _mm_shuffle_epi8(byNibble, encoded)),
                                       _mm_cmpeq_epi8(encoded, _mm_set1_epi8('=')));
  return {bytes, encoded, escaped, static_cast<std::uint32_t>(_mm_movemask_epi8(escaped))};
}

// For the bytes after a read's last vector only: without POPCNT, which the
// processors of SSSE3 before Nehalem lack, a library routine.
YENC_INLINE(YENC_SSSE3_ISA) std::size_t CountBits(std::uint32_t mask) {
  return static_cast<std::size_t>(__builtin_popcount(mask));
}

// Writes the text of the 8 bytes in the low half of `source` ("=" in its high
// half) with the shuffle for their escapes, `pattern`.
YENC_INLINE(YENC_SSSE3_ISA) void StoreGroup(char *place, __m128i source, std::uint32_t pattern) {
  const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeShuffles[pattern].from.data()));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place), _mm_shuffle_epi8(source, shuffle));
}

template <bool kPlainLikely>
YENC_INLINE(YENC_SSSE3_ISA)
std::ptrdiff_t Store(char *place, const Chunk &chunk) {
  const std::uint32_t mask = chunk.mask;
  if (kPlainLikely && mask == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(place), chunk.encoded);
    return kWidth;
  }
  const __m128i shifted = _mm_add_epi8(chunk.encoded, _mm_and_si128(chunk.escaped, _mm_set1_epi8(64)));
  const __m128i equals = _mm_set1_epi8('=');
  // The escapes of each group of 8.
  const __m128i sums = _mm_sad_epu8(_mm_and_si128(chunk.escaped, _mm_set1_epi8(1)), _mm_setzero_si128());
  const std::size_t lowLength = 8 + static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
  const std::size_t highLength = 8 + static_cast<std::uint32_t>(_mm_extract_epi16(sums, 4));
  StoreGroup(place, _mm_unpacklo_epi64(shifted, equals), mask & 0xFFu);
  StoreGroup(place + lowLength, _mm_unpackhi_epi64(shifted, equals), mask >> 8);
  return static_cast<std::ptrdiff_t>(lowLength + highLength);
}

}  // namespace

}  // namespace yenc::x86

#endif
