// The byte loop with SSE2, 16 source bytes per vector. SSE2 has no byte
// shuffle, but a vector with one escape at most, 19 in 20 on random data, needs
// none: the bytes before the escape are kept, "=" put in its place and the
// bytes from it on moved one place up, all under masks chosen by the escape's
// place (16 for none), without a branch. A vector of escapes only is its "="
// and shifted characters interleaved. The text of a vector with more is
// written byte by byte from the table of byte texts, again without a branch on
// the escapes. When a read starts with vectors that hold none (zeros, ASCII
// text), a branch pays, and such vectors are stored whole.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include <emmintrin.h>

#include <array>
#include <cstring>

#include "kernels/byte_texts.h"

#define YENC_VECTOR_ISA YENC_SSE2_ISA
#define YENC_BYTE_LOOP ByteLoopSse2

namespace yenc::x86 {

namespace {

constexpr std::int32_t kWidth = 16;
constexpr bool kPlainPath = true;

struct Chunk {
  // The source bytes, for the table.
  const std::uint8_t *source;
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
  const __m128i escaped = _mm_or_si128(_mm_or_si128(_mm_or_si128(BytesEqual(encoded, '\0'), BytesEqual(encoded, '\t')),
                                                    _mm_or_si128(BytesEqual(encoded, '\n'), BytesEqual(encoded, '\r'))),
                                       _mm_or_si128(BytesEqual(encoded, '.'), BytesEqual(encoded, '=')));
  return {source, encoded, escaped, static_cast<std::uint32_t>(_mm_movemask_epi8(escaped))};
}

// Without POPCNT, which the oldest SSE2 processors lack: sums of bit pairs,
// nibbles and bytes.
YENC_INLINE(YENC_VECTOR_ISA) std::size_t CountBits(std::uint32_t x) {
  x -= (x >> 1) & 0x55555555u;
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// Writes the text of the vector's source bytes one after another from the
// table of byte texts, with no branch on the escapes.
YENC_INLINE(YENC_VECTOR_ISA) std::ptrdiff_t StoreByTable(char *place, const std::uint8_t *source) {
  std::ptrdiff_t length = 0;
#pragma GCC unroll 16
  for (std::int32_t i = 0; i < kWidth; ++i) {
    const ByteText &byteText = kByteTexts[source[i]];
    std::memcpy(place + length, byteText.characters, 2);
    length += byteText.length;
  }
  return length;
}

// For each place of a vector's one escape, 16 for none: the bytes kept before
// it, the "=" put there, and the bytes after it, which hold the characters
// moved up.
struct alignas(16) EscapeMasks {
  std::uint8_t before[kWidth];
  std::uint8_t equals[kWidth];
  std::uint8_t after[kWidth];
};

constexpr auto kEscapeMasks = [] {
  std::array<EscapeMasks, kWidth + 1> masks{};
  for (std::size_t place = 0; place < masks.size(); ++place) {
    for (std::size_t byte = 0; byte < kWidth; ++byte) {
      masks[place].before[byte] = byte < place ? 0xFF : 0;
      masks[place].equals[byte] = byte == place ? '=' : 0;
      masks[place].after[byte] = byte > place ? 0xFF : 0;
    }
  }
  return masks;
}();

YENC_INLINE(YENC_VECTOR_ISA) __m128i LoadMask(const std::uint8_t *mask) {
  return _mm_load_si128(reinterpret_cast<const __m128i *>(mask));
}

template <bool kPlainLikely>
YENC_INLINE(YENC_VECTOR_ISA)
std::ptrdiff_t Store(char *place, const Chunk &chunk) {
  const std::uint32_t mask = chunk.mask;
  if (kPlainLikely && mask == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(place), chunk.encoded);
    return kWidth;
  }
  if (mask == (1u << kWidth) - 1) {
    // Every byte escaped: "=" and its shifted character, byte after byte.
    const __m128i shifted = _mm_add_epi8(chunk.encoded, _mm_set1_epi8(64));
    const __m128i equals = _mm_set1_epi8('=');
    _mm_storeu_si128(reinterpret_cast<__m128i *>(place), _mm_unpacklo_epi8(equals, shifted));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(place + kWidth), _mm_unpackhi_epi8(equals, shifted));
    return 2 * kWidth;
  }
  if ((mask & (mask - 1)) != 0) return StoreByTable(place, chunk.source);
  const EscapeMasks &masks = kEscapeMasks[static_cast<std::size_t>(__builtin_ctz(mask | (1u << kWidth)))];
  const __m128i shifted = _mm_add_epi8(chunk.encoded, _mm_and_si128(chunk.escaped, _mm_set1_epi8(64)));
  const __m128i kept = _mm_or_si128(_mm_and_si128(chunk.encoded, LoadMask(masks.before)), LoadMask(masks.equals));
  const __m128i text = _mm_or_si128(kept, _mm_and_si128(_mm_slli_si128(shifted, 1), LoadMask(masks.after)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place), text);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(place + kWidth), _mm_srli_si128(shifted, kWidth - 1));
  return kWidth + (mask != 0 ? 1 : 0);
}

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/byte_loop_template.h"

#endif
