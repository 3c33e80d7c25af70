// The CRC of a read, computed by the byte loop from the vectors it encodes
// (YENC_CRC of byte_loop_template.h): each source byte is loaded once, and the
// multiplications overlap the encoding, where a separate CRC pass would come
// before it. How folding works is told in crc32_pclmul.cpp.
//
// The including kernel defines YENC_VECTOR_ISA, with PCLMULQDQ, and with
// VPCLMULQDQ when its chunks' `source` member, the source bytes, is a 32-byte
// or 64-byte register; FoldedCrc<Chunk> takes those registers. Two registers
// fold over the pairs of vectors, 64 bytes at a time for 32-byte vectors, as
// Crc32UpdateVpclmul's four do over 128 (four would take registers the text
// needs); the bytes after the last pair are folded 16 at a
// time and finished by table.
#pragma once

#include "kernels/x86/crc32_folding.h"

#if YENC_X86

namespace yenc::x86 {

namespace {

template <typename Chunk>
class FoldedCrc {
  using Vector = decltype(Chunk::source);
  static constexpr std::size_t kWidth = sizeof(Vector);
  static_assert(kWidth == 16 || kWidth == 32 || kWidth == 64);

 public:
  static constexpr std::size_t kVectors = 2;

  FoldedCrc(std::uint32_t running, const std::uint8_t *block, std::size_t length)
      : running_(running), block_(block), length_(length) {}

  bool Started() const { return started_; }

  template <std::size_t kIndex>
  YENC_INLINE(YENC_VECTOR_ISA)
  void Start(const Chunk &chunk) {
    Register<kIndex>() = chunk.source;
    if constexpr (kIndex == 0) {
      const __m128i initial = _mm_cvtsi32_si128(static_cast<int>(~running_));
      if constexpr (kWidth == 64) {
        Register<0>() = _mm512_xor_si512(Register<0>(), _mm512_zextsi128_si512(initial));
      } else if constexpr (kWidth == 32) {
        Register<0>() = _mm256_xor_si256(Register<0>(), _mm256_zextsi128_si256(initial));
      } else {
        Register<0>() = _mm_xor_si128(Register<0>(), initial);
      }
    }
    started_ = true;
  }

  template <std::size_t kIndex>
  YENC_INLINE(YENC_VECTOR_ISA)
  void Add(const Chunk &chunk) {
    Register<kIndex>() = FoldVector(Register<kIndex>(), chunk.source, Spread(Multipliers<8 * kVectors * kWidth>()));
  }

  YENC_INLINE(YENC_VECTOR_ISA) std::uint32_t Finish() const {
    if (!started_) return Crc32UpdatePclmul(running_, block_, static_cast<std::uint32_t>(length_));
    const Vector y = FoldVector(y0_, y1_, Spread(Multipliers<8 * kWidth>()));
    __m128i x;
    if constexpr (kWidth == 64) {
      x = Reduce512(y);
    } else if constexpr (kWidth == 32) {
      x = Fold(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1), Multipliers<kOver16Bytes>());
    } else {
      x = y;
    }
    const std::size_t left = length_ % (kVectors * kWidth);
    return x86::Finish(x, block_ + (length_ - left), left);
  }

 private:
  // The multipliers of one 16-byte fold, in each 16 bytes of a vector.
  YENC_INLINE(YENC_VECTOR_ISA) static Vector Spread(__m128i multipliers) {
    if constexpr (kWidth == 64) {
      return _mm512_maskz_broadcast_i32x4(0xFFFF, multipliers);
    } else if constexpr (kWidth == 32) {
      return _mm256_broadcastsi128_si256(multipliers);
    } else {
      return multipliers;
    }
  }

  YENC_INLINE(YENC_VECTOR_ISA) static Vector FoldVector(Vector a, Vector next, Vector multipliers) {
    if constexpr (kWidth == 64) {
      return Fold512(a, next, multipliers);
    } else if constexpr (kWidth == 32) {
      return Fold256(a, next, multipliers);
    } else {
      return Fold(a, next, multipliers);
    }
  }

  template <std::size_t kIndex>
  Vector &Register() {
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
  Vector y0_{};
  Vector y1_{};
};

}  // namespace

}  // namespace yenc::x86

#endif
