// The decoding loop with SSSE3: a window is four vectors, two in 32-bit code,
// each written by the byte shuffles of decode_compaction.h.

#include "kernels/x86/decode_compaction.h"
#include "kernels/x86/decode_window128.h"

#if YENC_X86

#define YENC_VECTOR_ISA YENC_SSSE3_ISA
#define YENC_DECODE_LOOP DecodeLoopSsse3

namespace yenc::x86 {

namespace {

YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Emit(std::uint8_t *out, const Window &window, WindowMask keep, WindowMask escaped) {
  std::size_t written = 0;
  for (int i = 0; i < kWindowLanes; ++i) {
    written += EmitLane(out + written, window.bytes[i], static_cast<std::uint32_t>(keep >> (16 * i)),
                        static_cast<std::uint32_t>((escaped >> (16 * i)) & 0xFFFF));
  }
  return written;
}

}  // namespace

}  // namespace yenc::x86

#include "kernels/x86/decode_loop_template.h"

#endif
