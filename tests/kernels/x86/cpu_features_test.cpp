// The processor's features as the kernels detect them, against the
// compiler's own detection, which also asks whether the operating system
// saves the 256-bit registers, and for AVX-512 the 512-bit and mask registers.

#include <gtest/gtest.h>

#include "kernels/x86/cpu_features.h"

#if YENC_X86

namespace yenc::x86 {
namespace {

TEST(CpuFeatures, AgreeWithTheCompilersDetection) {
  // __builtin_cpu_supports takes string literals only, hence a table.
  const struct {
    Feature feature;
    bool present;
  } kExpected[] = {
      {kSse2, __builtin_cpu_supports("sse2") != 0},
      {kSsse3, __builtin_cpu_supports("ssse3") != 0},
      {kPopcnt, __builtin_cpu_supports("popcnt") != 0},
      {kPclmul, __builtin_cpu_supports("pclmul") != 0},
      {kBmi, __builtin_cpu_supports("bmi") != 0},
      {kBmi2, __builtin_cpu_supports("bmi2") != 0},
      {kAvx2, __builtin_cpu_supports("avx2") != 0},
      {kVpclmul, __builtin_cpu_supports("vpclmulqdq") != 0},
      {kAvx512f, __builtin_cpu_supports("avx512f") != 0},
      {kAvx512bw, __builtin_cpu_supports("avx512bw") != 0},
      {kAvx512vl, __builtin_cpu_supports("avx512vl") != 0},
      {kAvx512vbmi, __builtin_cpu_supports("avx512vbmi") != 0},
      {kAvx512vbmi2, __builtin_cpu_supports("avx512vbmi2") != 0},
  };
  static_assert(std::size(kExpected) == std::size(kFeatureNames), "a feature the test does not check");
  for (const auto &expected : kExpected) {
    EXPECT_EQ((CpuFeatures() & expected.feature) != 0, expected.present) << "feature bit " << expected.feature;
  }
}

// A kernel's target string names the features its CPU test requires.
static_assert(FeaturesNamed("sse2") == kSse2);
static_assert(FeaturesNamed("avx2,popcnt,bmi,bmi2") == (kAvx2 | kPopcnt | kBmi | kBmi2));
static_assert(FeaturesNamed("avx2,vpclmulqdq,pclmul") == (kAvx2 | kVpclmul | kPclmul));
static_assert(FeaturesNamed("") == 0);

}  // namespace
}  // namespace yenc::x86

#endif
