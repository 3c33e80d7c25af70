#include "kernels/x86/cpu_features.h"

#if YENC_X86

#include <cpuid.h>

#include <atomic>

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
constexpr unsigned kAvx512fBit = 1u << 16;
constexpr unsigned kAvx512bwBit = 1u << 30;
constexpr unsigned kAvx512vlBit = 1u << 31;
constexpr unsigned kAvx512vbmiBit = 1u << 1;
constexpr unsigned kAvx512vbmi2Bit = 1u << 6;
constexpr unsigned kVpclmulBit = 1u << 10;
// XCR0: the XMM and YMM register states; with them, the opmask registers, the
// upper halves of ZMM0-15 and ZMM16-31.
constexpr std::uint32_t kXmmYmmState = 0x6;
constexpr std::uint32_t kZmmState = kXmmYmmState | 0xE0;
// Set in a detected value, so that a processor with none of the features is
// not asked again.
constexpr std::uint32_t kDetected = 1u << 31;

std::uint32_t ReadXcr0() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

std::uint32_t Bit(bool present, Feature feature) { return present ? feature : 0u; }

std::uint32_t DetectFeatures() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid also answers on processors without cpuid (it tests the ID flag on i386).
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return 0;
  const bool xgetbvUsable = (c & kOsxsaveBit) != 0 && (c & kAvxBit) != 0;
  const std::uint32_t xcr0 = xgetbvUsable ? ReadXcr0() : 0;
  const bool osSavesYmm = (xcr0 & kXmmYmmState) == kXmmYmmState;
  const bool osSavesZmm = (xcr0 & kZmmState) == kZmmState;
  std::uint32_t features = Bit((d & kSse2Bit) != 0, kSse2) | Bit((c & kSsse3Bit) != 0, kSsse3) |
                           Bit((c & kPopcntBit) != 0, kPopcnt) | Bit((c & kPclmulBit) != 0, kPclmul);
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
    features |= Bit((b & kBmi1Bit) != 0, kBmi) | Bit((b & kBmi2Bit) != 0, kBmi2) |
                Bit(osSavesYmm && (b & kAvx2Bit) != 0, kAvx2) | Bit(osSavesYmm && (c & kVpclmulBit) != 0, kVpclmul) |
                Bit(osSavesZmm && (b & kAvx512fBit) != 0, kAvx512f) |
                Bit(osSavesZmm && (b & kAvx512bwBit) != 0, kAvx512bw) |
                Bit(osSavesZmm && (b & kAvx512vlBit) != 0, kAvx512vl) |
                Bit(osSavesZmm && (c & kAvx512vbmiBit) != 0, kAvx512vbmi) |
                Bit(osSavesZmm && (c & kAvx512vbmi2Bit) != 0, kAvx512vbmi2);
  }
  return features;
}

// Threads that ask at once each detect the same value and store it.
constinit std::atomic<std::uint32_t> gFeatures{0};

}  // namespace

std::uint32_t CpuFeatures() {
  std::uint32_t features = gFeatures.load(std::memory_order_relaxed);
  if (features == 0) {
    features = DetectFeatures() | kDetected;
    gFeatures.store(features, std::memory_order_relaxed);
  }
  return features & ~kDetected;
}

}  // namespace yenc::x86

#endif
