#include "kernels/x86/cpu_features.h"

#if YENC_X86

#include <cpuid.h>

#include <cstdint>

namespace yenc::x86 {

namespace {

// Leaf 1, EDX and ECX.
constexpr unsigned kSse2Bit = 1u << 26;
constexpr unsigned kPclmulBit = 1u << 1;
constexpr unsigned kSsse3Bit = 1u << 9;
constexpr unsigned kPopcntBit = 1u << 23;
constexpr unsigned kOsxsaveBit = 1u << 27;
constexpr unsigned kAvxBit = 1u << 28;
// Leaf 7, sub-leaf 0, EBX and ECX.
constexpr unsigned kBmi1Bit = 1u << 3;
constexpr unsigned kAvx2Bit = 1u << 5;
constexpr unsigned kBmi2Bit = 1u << 8;
constexpr unsigned kVpclmulBit = 1u << 10;
// XCR0: the XMM and YMM register states.
constexpr std::uint32_t kXmmYmmState = 0x6;

std::uint32_t ReadXcr0() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

}  // namespace

Features DetectFeatures() {
  Features features;
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid also answers on processors without cpuid (it tests the ID flag on i386).
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return features;
  features.sse2 = (d & kSse2Bit) != 0;
  features.ssse3 = features.sse2 && (c & kSsse3Bit) != 0;
  features.pclmul = features.sse2 && (c & kPclmulBit) != 0;
  features.popcnt = (c & kPopcntBit) != 0;
  const bool osSavesYmm = (c & kOsxsaveBit) != 0 && (c & kAvxBit) != 0 && (ReadXcr0() & kXmmYmmState) == kXmmYmmState;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
    features.bmi = (b & kBmi1Bit) != 0 && (b & kBmi2Bit) != 0;
    features.avx2 = osSavesYmm && (b & kAvx2Bit) != 0;
    features.vpclmul = features.avx2 && features.pclmul && (c & kVpclmulBit) != 0;
  }
  return features;
}

}  // namespace yenc::x86

#endif
