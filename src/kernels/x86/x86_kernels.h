// The x86 kernels, each with the instruction sets of its target attribute and
// its row in its family's list, best first. A row's CPU test comes from the
// same target string as the kernel's code, so the two cannot part.
#pragma once

#include "kernels/x86/cpu_features.h"

#if YENC_X86

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernels/byte_loop.h"
#include "kernels/byte_loop_kernels.h"
#include "kernels/crc32_kernels.h"
#include "kernels/decode_loop.h"
#include "kernels/decode_loop_kernels.h"

#define YENC_SSE2_ISA "sse2"
#define YENC_SSSE3_ISA "ssse3"
#define YENC_SSSE3_PCLMUL_ISA YENC_SSSE3_ISA ",pclmul"
#define YENC_AVX2_ISA "avx2,popcnt,bmi,bmi2"
#define YENC_AVX2_VPCLMUL_ISA YENC_AVX2_ISA ",pclmul,vpclmulqdq"
#define YENC_PCLMUL_ISA "sse2,pclmul"
#define YENC_VPCLMUL_ISA "avx2,vpclmulqdq,pclmul"
#define YENC_AVX512_ISA "avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt,bmi2"
#define YENC_AVX512_VPCLMUL_ISA YENC_AVX512_ISA ",pclmul,vpclmulqdq"
#define YENC_VPCLMUL512_ISA "avx2,avx512f,vpclmulqdq,pclmul"

namespace yenc::x86 {

// Crc32Update by folding with carry-less multiplication, on 128-bit registers,
// on 256-bit ones and on 512-bit ones.
std::uint32_t Crc32UpdatePclmul(std::uint32_t running, const void *data, std::uint32_t length);
std::uint32_t Crc32UpdateVpclmul(std::uint32_t running, const void *data, std::uint32_t length);
std::uint32_t Crc32UpdateVpclmul512(std::uint32_t running, const void *data, std::uint32_t length);

// The AVX-512 kernels are built for x86-64 alone: 32-bit code has eight vector
// registers, and PDEP and PEXT of 32 bits only.
inline constexpr auto kCrc32s = std::to_array<Crc32Kernel>({
#if defined(__x86_64__)
  {"vpclmul512", &Crc32UpdateVpclmul512, &Supports<FeaturesNamed(YENC_VPCLMUL512_ISA)>},
#endif
      {"vpclmul", &Crc32UpdateVpclmul, &Supports<FeaturesNamed(YENC_VPCLMUL_ISA)>},
      {"pclmul", &Crc32UpdatePclmul, &Supports<FeaturesNamed(YENC_PCLMUL_ISA)>},
});

// The byte loop; each leaves the flushes, the text, the line count and the
// CRC exactly as the portable loop does. ByteLoopSsse3Pclmul,
// ByteLoopAvx2Vpclmul and ByteLoopAvx512Vpclmul compute the CRC from their own
// vectors; the others take it from Crc32Update.
void ByteLoopAvx512Vpclmul(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopSse2(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopSsse3(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopSsse3Pclmul(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopAvx2(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);
void ByteLoopAvx2Vpclmul(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);

inline constexpr auto kByteLoops = std::to_array<ByteLoopKernel>({
#if defined(__x86_64__)
  {"avx512+vpclmul", &ByteLoopAvx512Vpclmul, &Supports<FeaturesNamed(YENC_AVX512_VPCLMUL_ISA)>},
#endif
      {"avx2+vpclmul", &ByteLoopAvx2Vpclmul, &Supports<FeaturesNamed(YENC_AVX2_VPCLMUL_ISA)>},
      {"avx2", &ByteLoopAvx2, &Supports<FeaturesNamed(YENC_AVX2_ISA)>},
      {"ssse3+pclmul", &ByteLoopSsse3Pclmul, &Supports<FeaturesNamed(YENC_SSSE3_PCLMUL_ISA)>},
      {"ssse3", &ByteLoopSsse3, &Supports<FeaturesNamed(YENC_SSSE3_ISA)>},
      {"sse2", &ByteLoopSse2, &Supports<FeaturesNamed(YENC_SSE2_ISA)>},
});

// The decoding loop; each leaves the bytes, the state and the stop exactly as
// the portable loop does. DecodeLoopAvx512Vpclmul computes the CRC from the
// bytes it writes; the others take it from Crc32Update. The AVX-512 kernel is
// built for x86-64 alone.
DecodeResult DecodeLoopAvx512Vpclmul(DecodeState &state, const std::uint8_t *text, std::size_t length,
                                     std::uint8_t *out);
DecodeResult DecodeLoopAvx2(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);
DecodeResult DecodeLoopSsse3(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);
DecodeResult DecodeLoopSse2(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);

inline constexpr auto kDecodeLoops = std::to_array<DecodeLoopKernel>({
#if defined(__x86_64__)
  {"avx512+vpclmul", &DecodeLoopAvx512Vpclmul, &Supports<FeaturesNamed(YENC_AVX512_VPCLMUL_ISA)>},
#endif
      {"avx2", &DecodeLoopAvx2, &Supports<FeaturesNamed(YENC_AVX2_ISA)>},
      {"ssse3", &DecodeLoopSsse3, &Supports<FeaturesNamed(YENC_SSSE3_ISA)>},
      {"sse2", &DecodeLoopSse2, &Supports<FeaturesNamed(YENC_SSE2_ISA)>},
});

}  // namespace yenc::x86

#endif
