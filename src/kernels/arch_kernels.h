// The kernels of the processor's architecture, best first, for the
// dispatchers, which add the portable ones after them.
#pragma once

#include <array>

#include "kernels/byte_loop_kernels.h"
#include "kernels/crc32_kernels.h"
#include "kernels/decode_loop_kernels.h"
#include "kernels/x86/x86_kernels.h"

namespace yenc {

#if YENC_X86
inline constexpr auto kArchByteLoops = x86::kByteLoops;
inline constexpr auto kArchCrc32s = x86::kCrc32s;
inline constexpr auto kArchDecodeLoops = x86::kDecodeLoops;
#else
inline constexpr std::array<ByteLoopKernel, 0> kArchByteLoops{};
inline constexpr std::array<Crc32Kernel, 0> kArchCrc32s{};
inline constexpr std::array<DecodeLoopKernel, 0> kArchDecodeLoops{};
#endif

}  // namespace yenc
