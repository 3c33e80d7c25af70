// The vectors of the AVX2 byte loops, 32 source bytes each, for
// byte_loop_template.h.
//
// The escapes are found with one byte shuffle: five of the six escaped values
// have distinct low nibbles, so a 16-entry table indexed by the low nibble
// holds the one escaped value each nibble can stand for, and a byte is escaped
// when it equals its entry; the equals sign, whose nibble it shares with CR,
// is compared apart.
//
// The text is made 8 bytes at a time by the shuffles of escape_tables.h,
// without a branch on the escapes: on random data about half the vectors hold
// one, and no branch guesses which. When a read starts with vectors that hold
// none (zeros, ASCII text), a branch pays, and such vectors are stored whole.

#pragma once

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/x86/escape_tables.h"

namespace yenc::x86 {

namespace {

constexpr std::int32_t kWidth = 32;
constexpr bool kPlainPath = true;

struct Chunk {
  __m256i source;
  __m256i encoded;
  __m256i escaped;
  std::uint32_t mask;
};

YENC_INLINE(YENC_AVX2_ISA) Chunk Load(const std::uint8_t *source) {
  // Entries for the nibbles of NUL, TAB, LF, CR and the full stop; 0 elsewhere
  // matches no byte of that nibble. Bytes from 0x80 up shuffle to 0, unmatched.
  const __m256i byNibble = _mm256_setr_epi8(0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x0A, 0, 0, 0x0D, 0x2E, 0,  //
                                            0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x0A, 0, 0, 0x0D, 0x2E, 0);
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source));
  const __m256i encoded = _mm256_add_epi8(bytes, _mm256_set1_epi8(42));
  const __m256i escaped = _mm256_or_si256(_mm256_cmpeq_epi8(encoded, _mm256_shuffle_epi8(byNibble, encoded)),
                                          _mm256_cmpeq_epi8(encoded, _mm256_set1_epi8('=')));
  return {bytes, encoded, escaped, static_cast<std::uint32_t>(_mm256_movemask_epi8(escaped))};
}

// On a register as wide as a pointer, so that offsets need no widening.
YENC_INLINE(YENC_AVX2_ISA) std::size_t CountBits(std::uint32_t mask) {
#if defined(__x86_64__)
  return static_cast<std::size_t>(_mm_popcnt_u64(mask));
#else
  return static_cast<std::size_t>(_mm_popcnt_u32(mask));
#endif
}

// Writes the text of the 8 bytes in the low half of `source` ("=" in its high
// half); `row` is the byte offset of their pattern's shuffle.
YENC_INLINE(YENC_AVX2_ISA) void StoreGroup(char *place, __m128i source, std::size_t row) {
  const auto *from = reinterpret_cast<const __m128i *>(reinterpret_cast<const char *>(kEscapeShuffles.data()) + row);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place), _mm_shuffle_epi8(source, _mm_load_si128(from)));
}

// Writes the text of the 32 bytes of `shifted`, the encoded bytes plus 64
// where escaped, with the shuffles for their escapes, 8 bytes at a time. A
// shuffle's offset is its group's pattern times the 16 bytes of a shuffle.
// The loop is bound by the instructions it issues, so on x86-64 two 256-bit
// unpacks set each lane's first and second group beside "=", and in the loop
// with VPCLMULQDQ one PDEP moves the four patterns into 16-bit fields, each
// already times 16, instead of BEXTR and a shift a group. PDEP is that fast
// wherever VPCLMULQDQ is (Intel since Ice Lake, AMD since Zen 3), but
// microcode of hundreds of cycles on AMD's Zen 1 and 2, which take the AVX2
// loop without it. 32-bit code, with eight vector registers, keeps the
// 128-bit unpacks, and there PDEP has no 64-bit form.
#ifndef YENC_AVX2_OFFSETS_BY_PDEP
#define YENC_AVX2_OFFSETS_BY_PDEP 0
#endif
YENC_INLINE(YENC_AVX2_ISA) void StoreGroups(char *place, __m256i shifted, std::uint32_t mask) {
#if defined(__x86_64__)
  const __m256i equals = _mm256_set1_epi8('=');
  const __m256i firsts = _mm256_unpacklo_epi64(shifted, equals);
  const __m256i seconds = _mm256_unpackhi_epi64(shifted, equals);
#if YENC_AVX2_OFFSETS_BY_PDEP
  const std::uint64_t rows = _pdep_u64(mask, 0x0FF00FF00FF00FF0u);
  const std::size_t offsets[] = {rows & 0xFFFFu, _bextr_u64(rows, 16, 16), _bextr_u64(rows, 32, 16), rows >> 48};
#else
  const std::size_t offsets[] = {_bextr_u32(mask, 0, 8) << 4, _bextr_u32(mask, 8, 8) << 4, _bextr_u32(mask, 16, 8) << 4,
                                 _bextr_u32(mask, 24, 8) << 4};
#endif
  StoreGroup(place, _mm256_castsi256_si128(firsts), offsets[0]);
  StoreGroup(place + 8 + CountBits(mask & 0xFFu), _mm256_castsi256_si128(seconds), offsets[1]);
  StoreGroup(place + 16 + CountBits(mask & 0xFFFFu), _mm256_extracti128_si256(firsts, 1), offsets[2]);
  StoreGroup(place + 24 + CountBits(_bzhi_u32(mask, 24)), _mm256_extracti128_si256(seconds, 1), offsets[3]);
#else
  const __m128i low = _mm256_castsi256_si128(shifted);
  const __m128i high = _mm256_extracti128_si256(shifted, 1);
  const __m128i equals = _mm_set1_epi8('=');
  StoreGroup(place, _mm_unpacklo_epi64(low, equals), _bextr_u32(mask, 0, 8) << 4);
  StoreGroup(place + 8 + CountBits(mask & 0xFFu), _mm_unpackhi_epi64(low, equals), _bextr_u32(mask, 8, 8) << 4);
  StoreGroup(place + 16 + CountBits(mask & 0xFFFFu), _mm_unpacklo_epi64(high, equals), _bextr_u32(mask, 16, 8) << 4);
  StoreGroup(place + 24 + CountBits(_bzhi_u32(mask, 24)), _mm_unpackhi_epi64(high, equals),
             _bextr_u32(mask, 24, 8) << 4);
#endif
}

template <bool kPlainLikely>
YENC_INLINE(YENC_AVX2_ISA)
std::ptrdiff_t Store(char *place, const Chunk &chunk) {
  const std::uint32_t mask = chunk.mask;
  if (kPlainLikely && mask == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(place), chunk.encoded);
    return kWidth;
  }
  static_assert(sizeof(EscapeShuffle) == 16);
  StoreGroups(place, _mm256_add_epi8(chunk.encoded, _mm256_and_si256(chunk.escaped, _mm256_set1_epi8(64))), mask);
  return kWidth + static_cast<std::ptrdiff_t>(CountBits(mask));
}

}  // namespace

}  // namespace yenc::x86

#endif
