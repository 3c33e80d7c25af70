// The masks of a decoding window for the SSE2, SSSE3 and AVX2 loops, a bit a
// byte in one general register: 64 bytes on x86-64, 32 in 32-bit code, which
// would hold a 64-bit mask in two registers of its eight.
#pragma once

#include <cstdint>

namespace yenc::x86 {

#if defined(__x86_64__)
using WindowMask = std::uint64_t;
#else
using WindowMask = std::uint32_t;
#endif

// The window's 16-byte lanes.
inline constexpr int kWindowLanes = 8 * sizeof(WindowMask) / 16;

}  // namespace yenc::x86
