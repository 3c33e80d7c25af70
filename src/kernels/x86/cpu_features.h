// What the x86 processor and its operating system offer to the kernels.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define YENC_X86 1
#else
#define YENC_X86 0
#endif

#if YENC_X86

#include <cstdint>
#include <string_view>

// Every kernel function carries its instruction sets in a target attribute;
// nothing is compiled with wider global flags, so the portable code runs on
// any x86 processor. YENC_KERNEL marks a kernel's entry point, YENC_INLINE a
// helper that is always inlined into kernels of the same instruction sets.
// On 32-bit x86 a caller built by another compiler may hand over a stack
// aligned to 4 bytes only, so an entry point realigns it before it keeps a
// vector there.
#if defined(__i386__)
#define YENC_KERNEL(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define YENC_KERNEL(isa) __attribute__((target(isa)))
#endif
#define YENC_INLINE(isa) __attribute__((target(isa), always_inline)) inline

namespace yenc::x86 {

// One bit for each instruction set a kernel may name in its target attribute.
// AVX2 and VPCLMULQDQ count as present only when the operating system saves
// the 256-bit registers, the AVX-512 sets only when it also saves the 512-bit
// registers and the mask registers.
enum Feature : std::uint32_t {
  kSse2 = 1u << 0,
  kSsse3 = 1u << 1,
  kPopcnt = 1u << 2,
  kPclmul = 1u << 3,
  kBmi = 1u << 4,
  kBmi2 = 1u << 5,
  kAvx2 = 1u << 6,
  kVpclmul = 1u << 7,
  kAvx512f = 1u << 8,
  kAvx512bw = 1u << 9,
  kAvx512vl = 1u << 10,
  kAvx512vbmi = 1u << 11,
  kAvx512vbmi2 = 1u << 12,
};

struct FeatureName {
  std::string_view name;
  Feature feature;
};

// The names of the target attribute.
inline constexpr FeatureName kFeatureNames[] = {
    {"sse2", kSse2},
    {"ssse3", kSsse3},
    {"popcnt", kPopcnt},
    {"pclmul", kPclmul},
    {"bmi", kBmi},
    {"bmi2", kBmi2},
    {"avx2", kAvx2},
    {"vpclmulqdq", kVpclmul},
    {"avx512f", kAvx512f},
    {"avx512bw", kAvx512bw},
    {"avx512vl", kAvx512vl},
    {"avx512vbmi", kAvx512vbmi},
    {"avx512vbmi2", kAvx512vbmi2},
};

// The features a target string such as "avx2,popcnt" names. A name that is
// not detected stops the compilation, so a kernel's target attribute and the
// test of whether it may run cannot part.
consteval std::uint32_t FeaturesNamed(std::string_view targets) {
  std::uint32_t features = 0;
  while (!targets.empty()) {
    const std::size_t comma = targets.find(',');
    const std::string_view name = targets.substr(0, comma);
    bool known = false;
    for (const FeatureName &entry : kFeatureNames) {
      if (entry.name == name) {
        features |= entry.feature;
        known = true;
      }
    }
    if (!known) throw "an instruction set that cpu_features does not detect";
    targets = comma == std::string_view::npos ? std::string_view{} : targets.substr(comma + 1);
  }
  return features;
}

// The features of this processor, asked of cpuid and xgetbv on the first
// call and kept.
std::uint32_t CpuFeatures();

// Whether the processor has every feature of a kernel's target string.
template <std::uint32_t kNeeded>
bool Supports() {
  return (CpuFeatures() & kNeeded) == kNeeded;
}

}  // namespace yenc::x86

#endif
