// The x86 kernels. Each one needs the instruction sets in its name; the
// dispatchers call them only when DetectFeatures() reports those.
#pragma once

#include "kernels/x86/cpu_features.h"

#if YENC_X86

#include <cstddef>
#include <cstdint>

#include "kernels/byte_loop.h"

namespace yenc::x86 {

// Crc32Update by folding with carry-less multiplication. Needs SSE2 and PCLMULQDQ.
std::uint32_t Crc32UpdatePclmul(std::uint32_t running, const void *data, std::uint32_t length);
// The same on 256-bit registers. Needs AVX2, PCLMULQDQ and VPCLMULQDQ.
std::uint32_t Crc32UpdateVpclmul(std::uint32_t running, const void *data, std::uint32_t length);

// The byte loop; each leaves the sink calls, the text, the line count and the
// CRC exactly as the portable loop does. ByteLoopSsse3 needs SSSE3; ByteLoopAvx2 needs AVX2, POPCNT, BMI1
// and BMI2; ByteLoopAvx2Vpclmul, which computes the CRC itself, also PCLMULQDQ
// and VPCLMULQDQ.
void ByteLoopSse2(PassOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopSsse3(PassOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopAvx2(PassOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopAvx2Vpclmul(PassOutput &out, const std::uint8_t *block, std::size_t length);

}  // namespace yenc::x86

#endif
