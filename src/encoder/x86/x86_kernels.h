// The x86 kernels. Each one needs the instruction sets in its name; the
// dispatchers call them only when DetectFeatures() reports those.
#pragma once

#include "encoder/x86/cpu_features.h"

#if YENC_X86

#include <cstddef>
#include <cstdint>

#include "encoder/byte_loop.h"

namespace yenc::x86 {

// Crc32Update by folding with carry-less multiplication. Needs SSE2 and PCLMULQDQ.
std::uint32_t Crc32UpdatePclmul(std::uint32_t running, const void *data, std::uint32_t length);
// The same on 256-bit registers. Needs AVX2, PCLMULQDQ and VPCLMULQDQ.
std::uint32_t Crc32UpdateVpclmul(std::uint32_t running, const void *data, std::uint32_t length);

// The byte loop up to the first byte after which a flush is due, or to the
// end: returns how many source bytes it encoded, and leaves `out` exactly as
// the portable loop would after those bytes. EncodeVectorsAvx2 needs AVX2 and
// POPCNT.
std::size_t EncodeVectorsSse2(PassOutput &out, const std::uint8_t *block, std::size_t length);
std::size_t EncodeVectorsAvx2(PassOutput &out, const std::uint8_t *block, std::size_t length);

}  // namespace yenc::x86

#endif
