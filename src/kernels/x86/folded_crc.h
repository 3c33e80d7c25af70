// The CRC of a read, computed by the byte loop from the 32-byte vectors it
// encodes (YENC_CRC of byte_loop_template.h): each source byte is loaded once,
// and the multiplications overlap the encoding, where a separate CRC pass
// would come before it. How folding works is told in crc32_pclmul.cpp.
//
// The including kernel defines YENC_VECTOR_ISA with PCLMULQDQ and VPCLMULQDQ;
// FoldedCrc<Chunk> takes the source bytes from each chunk's `source` member.
// Two registers fold over the pairs of vectors, 64 bytes at a time, as
// Crc32UpdateVpclmul's four do over 128 (four ran slower here, beside the
// registers of the text); the bytes after the last pair are folded 16 at a
// time and finished by table.
#pragma once

#include "kernels/x86/crc32_folding.h"

#if YENC_X86

namespace yenc::x86 {

namespace {

template <typename Chunk>
class FoldedCrc {
  static constexpr std::size_t kWidth = 32;

 public:
  static constexpr std::size_t kVectors = 2;

  FoldedCrc(std::uint32_t running, const std::uint8_t *block, std::size_t length)
      : running_(running), block_(block), length_(length) {}

  bool Started() const { return started_; }

  template <std::size_t kIndex>
  YENC_INLINE(YENC_VECTOR_ISA) void Start(const Chunk &chunk) {
    Register<kIndex>() = chunk.source;
    if constexpr (kIndex == 0) {
      const __m256i initial = _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(~running_)));
      Register<0>() = _mm256_xor_si256(Register<0>(), initial);
    }
    started_ = true;
  }

  template <std::size_t kIndex>
  YENC_INLINE(YENC_VECTOR_ISA) void Add(const Chunk &chunk) {
    const __m256i over64Bytes = _mm256_broadcastsi128_si256(Multipliers<kOver64Bytes>());
    Register<kIndex>() = Fold256(Register<kIndex>(), chunk.source, over64Bytes);
  }

  YENC_INLINE(YENC_VECTOR_ISA) std::uint32_t Finish() const {
    if (!started_) return Crc32UpdatePclmul(running_, block_, static_cast<std::uint32_t>(length_));
    const __m256i over32Bytes = _mm256_broadcastsi128_si256(Multipliers<kOver32Bytes>());
    const __m256i y = Fold256(y0_, y1_, over32Bytes);
    const __m128i x = Fold(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1), Multipliers<kOver16Bytes>());
    const std::size_t left = length_ % (kVectors * kWidth);
    return x86::Finish(x, block_ + (length_ - left), left);
  }

 private:
  template <std::size_t kIndex>
  __m256i &Register() {
    static_assert(kIndex < kVectors);
    if constexpr (kIndex == 0) {
      return y0_;
    } else {
      return y1_;
    }
  }

  std::uint32_t running_;
  const std::uint8_t *block_;
  std::size_t length_;
  bool started_ = false;
  // Named, not an array: registers the optimiser keeps out of memory.
  __m256i y0_{};
  __m256i y1_{};
};

}  // namespace

}  // namespace yenc::x86

#endif
