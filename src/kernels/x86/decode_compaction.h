// How the SSSE3 and AVX2 decoding loops write a 16-byte lane of a window:
// one byte shuffle packs the bytes kept of each 8 to the front of their half,
// by the table below, and each half is stored as 8 bytes, the second right
// after the bytes the first kept.
#pragma once

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <tmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace yenc::x86 {

namespace {

// For each pattern of 8 bytes kept (bit i for byte i), the places of the kept
// bytes, first to last, and 0x80, which a shuffle makes 0, for the rest.
struct alignas(8) Compaction {
  std::array<std::uint8_t, 8> from;
};

inline constexpr std::array<Compaction, 256> kCompactions = [] {
  std::array<Compaction, 256> compactions{};
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    auto &from = compactions[pattern].from;
    from.fill(0x80);
    unsigned place = 0;
    for (std::uint8_t byte = 0; byte < 8; ++byte) {
      if (((pattern >> byte) & 1u) != 0) from[place++] = byte;
    }
  }
  return compactions;
}();

// The number of bits set in each byte value.
inline constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned bits = value; bits != 0; bits &= bits - 1) ++counts[value];
  }
  return counts;
}();

YENC_INLINE(YENC_SSSE3_ISA) __m128i LoadCompaction(unsigned pattern) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kCompactions[pattern].from.data()));
}

// 0xFF in byte i where bit i of `bits` is set.
YENC_INLINE(YENC_SSSE3_ISA) __m128i BytesOfBits(std::uint32_t bits) {
  const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                                          _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
  const __m128i place = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  return _mm_cmpeq_epi8(_mm_and_si128(spread, place), place);
}

// Writes the bytes of `text` whose bit is set in `keep`, in order, each less
// 42 and less 64 more where its bit is set in `escaped`; returns how many.
// Writes up to 16 bytes from `out`, none past the 16th.
YENC_INLINE(YENC_SSSE3_ISA)
std::size_t EmitLane(std::uint8_t *out, __m128i text, std::uint32_t keep, std::uint32_t escaped) {
  const __m128i less = _mm_add_epi8(_mm_set1_epi8(42), _mm_and_si128(BytesOfBits(escaped), _mm_set1_epi8(64)));
  const __m128i decoded = _mm_sub_epi8(text, less);
  const unsigned low = keep & 0xFF;
  const unsigned high = (keep >> 8) & 0xFF;
  const __m128i from = _mm_unpacklo_epi64(LoadCompaction(low), _mm_add_epi8(LoadCompaction(high), _mm_set1_epi8(8)));
  const __m128i packed = _mm_shuffle_epi8(decoded, from);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out + kBitCounts[low]), _mm_unpackhi_epi64(packed, packed));
  return std::size_t{kBitCounts[low]} + kBitCounts[high];
}

}  // namespace

}  // namespace yenc::x86

#endif
