// What the x86 processor and its operating system offer to the kernels.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define YENC_X86 1
#else
#define YENC_X86 0
#endif

#if YENC_X86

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

struct Features {
  bool sse2 = false;
  bool ssse3 = false;
  bool popcnt = false;
  bool pclmul = false;
  // BMI1 and BMI2, the bit-field instructions that came with AVX2.
  bool bmi = false;
  // AVX2, and VPCLMULQDQ on its 256-bit registers, with those registers
  // saved by the operating system.
  bool avx2 = false;
  bool vpclmul = false;
};

// Asks cpuid, and xgetbv for the registers the operating system saves.
Features DetectFeatures();

}  // namespace yenc::x86

#endif
