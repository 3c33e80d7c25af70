// The vectors of the AVX-512 byte loop, 64 source bytes each, for
// byte_loop_template.h.
//
// The escapes are found with one byte permutation: the six escaped values
// have distinct low six bits, so a 64-entry table indexed by them holds the
// one escaped value each index can stand for (0 where none: only index 0 may
// match it), and a byte is escaped when it equals its entry. The comparison
// gives the escapes as a mask register, and a masked add puts 64 on the
// escaped bytes.
//
// VPEXPANDB places the text: each half of the vector (32 source bytes, at most
// 64 characters) is expanded into a register of its own under a mask with a
// bit set at every character that is a source byte, and "=" fills the others.
// That mask comes from the half's escapes m by PDEP and PEXT: spread m to the
// even bits, s = pdep(m, 0x55...), so that byte i owns bits 2i and 2i + 1, and
// keep bit 2i + 1 only when byte i is escaped, U = 0x55... | 2s. Byte i's
// characters are then, in order, the bits of U from 2i on: "=" for an escape
// (bit 2i, set in s), then the byte. PEXT(U & ~s, U) gathers them with a 1
// for every byte and a 0 for every "=", and U & ~s is 0x55... + s, as s lies
// within 0x55....
//
// When a read starts with vectors that hold no escape (zeros, ASCII text), a
// branch pays, and such vectors are stored whole.

#pragma once

#include "kernels/x86/x86_kernels.h"

#if YENC_X86 && defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace yenc::x86 {

namespace {

constexpr std::int32_t kWidth = 64;
constexpr bool kPlainPath = true;

struct Chunk {
  __m512i source;
  __m512i encoded;
  std::uint64_t mask;
};

// How far ahead of each vector its read is asked into the caches: the loop
// takes a source from memory faster than the processor's own prefetching
// brings it. A prefetch never faults, so one past the end of the read is
// harmless; the address is made as an integer, as it may lie outside the
// object the source is in.
constexpr std::uintptr_t kPrefetchAhead = 2048;

YENC_INLINE(YENC_AVX512_ISA) Chunk Load(const std::uint8_t *source) {
  __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(source) + kPrefetchAhead));
  const __m512i byLowBits = _mm512_set_epi8(0, 0, 0x3D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                            0, 0x2E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     //
                                            0, 0, 0x0D, 0, 0, 0x0A, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x00);
  const __m512i bytes = _mm512_loadu_si512(source);
  const __m512i encoded = _mm512_add_epi8(bytes, _mm512_set1_epi8(42));
  // The zero-masked forms with every lane chosen: GCC 12's plain forms start
  // from an undefined register and warn of it.
  const __m512i entries = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, encoded, byLowBits);
  const __mmask64 escaped = _mm512_cmpeq_epi8_mask(encoded, entries);
  return {bytes, encoded, static_cast<std::uint64_t>(escaped)};
}

YENC_INLINE(YENC_AVX512_ISA) std::size_t CountBits(std::uint64_t mask) {
  return static_cast<std::size_t>(_mm_popcnt_u64(mask));
}

// The characters of a half with escapes `escapes` that are source bytes.
YENC_INLINE(YENC_AVX512_ISA) __mmask64 SourceCharacters(std::uint64_t escapes) {
  constexpr std::uint64_t kEvenBits = 0x5555555555555555u;
  const std::uint64_t spread = _pdep_u64(escapes, kEvenBits);
  return _pext_u64(kEvenBits + spread, kEvenBits + 2 * spread);
}

template <bool kPlainLikely>
YENC_INLINE(YENC_AVX512_ISA)
std::ptrdiff_t Store(char *place, const Chunk &chunk) {
  const std::uint64_t mask = chunk.mask;
  if (kPlainLikely && mask == 0) {
    _mm512_storeu_si512(place, chunk.encoded);
    return kWidth;
  }
  const __m512i equals = _mm512_set1_epi8('=');
  const __m512i shifted = _mm512_mask_add_epi8(chunk.encoded, mask, chunk.encoded, _mm512_set1_epi8(64));
  const __m512i secondHalf = _mm512_maskz_shuffle_i64x2(0xFF, shifted, shifted, _MM_SHUFFLE(3, 2, 3, 2));
  const std::uint64_t firstEscapes = mask & 0xFFFFFFFFu;
  _mm512_storeu_si512(place, _mm512_mask_expand_epi8(equals, SourceCharacters(firstEscapes), shifted));
  _mm512_storeu_si512(place + kWidth / 2 + CountBits(firstEscapes),
                      _mm512_mask_expand_epi8(equals, SourceCharacters(mask >> 32), secondHalf));
  return kWidth + static_cast<std::ptrdiff_t>(CountBits(mask));
}

}  // namespace

}  // namespace yenc::x86

#endif
