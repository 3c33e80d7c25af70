// The byte loop with AVX2 that computes the CRC of the read from the vectors
// it encodes, folding them with VPCLMULQDQ: each source byte is loaded once,
// and the multiplications overlap the shuffles, where a separate CRC pass
// would come before them.

#include "encoder/x86/x86_kernels.h"

#if YENC_X86

#include "encoder/x86/avx2_vectors.h"
#include "encoder/x86/crc32_folding.h"

#include <array>

#define YENC_VECTOR_ISA "avx2,popcnt,pclmul,vpclmulqdq"
#define YENC_BYTE_LOOP ByteLoopAvx2Vpclmul
#define YENC_CRC FoldedCrc

namespace yenc::x86 {

namespace {

// Two registers fold over the pairs of vectors, 64 bytes at a time, as
// Crc32UpdateVpclmul's four do over 128 (four here would keep too many
// registers live beside the text); the bytes after the last pair are folded
// 16 at a time and finished by table.
class FoldedCrc {
 public:
  static constexpr std::size_t kVectors = 2;
  using Group = std::array<Chunk, kVectors>;

  FoldedCrc(std::uint32_t running, const std::uint8_t *block, std::size_t length)
      : running_(running), block_(block), length_(length) {}

  bool Started() const { return started_; }

  YENC_INLINE(YENC_VECTOR_ISA) void Start(const Group &group) {
    for (std::size_t i = 0; i < kVectors; ++i) y_[i] = group[i].source;
    y_[0] = _mm256_xor_si256(y_[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(~running_))));
    started_ = true;
  }

  YENC_INLINE(YENC_VECTOR_ISA) void Add(const Group &group) {
    const __m256i over64Bytes = _mm256_broadcastsi128_si256(Multipliers<kOver64Bytes>());
    for (std::size_t i = 0; i < kVectors; ++i) y_[i] = Fold256(y_[i], group[i].source, over64Bytes);
  }

  YENC_INLINE(YENC_VECTOR_ISA) std::uint32_t Finish() const {
    if (!started_) return Crc32UpdatePclmul(running_, block_, static_cast<std::uint32_t>(length_));
    const __m256i over32Bytes = _mm256_broadcastsi128_si256(Multipliers<kOver32Bytes>());
    __m256i y = y_[0];
    for (std::size_t i = 1; i < kVectors; ++i) y = Fold256(y, y_[i], over32Bytes);
    const __m128i x = Fold(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1), Multipliers<kOver16Bytes>());
    const std::size_t left = length_ % (kVectors * kWidth);
    return x86::Finish(x, block_ + (length_ - left), left);
  }

 private:
  std::uint32_t running_;
  const std::uint8_t *block_;
  std::size_t length_;
  bool started_ = false;
  __m256i y_[kVectors]{};
};

}  // namespace

}  // namespace yenc::x86

#include "encoder/x86/byte_loop_template.h"

#endif
