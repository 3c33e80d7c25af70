// RunByteLoop runs the best variant for this processor, chosen on its first
// call (see kernel_choice.h for YENC_FORCE_KERNEL).

#include <atomic>

#include "kernels/byte_loop.h"
#include "kernels/byte_loop_kernels.h"
#include "kernels/x86/x86_kernels.h"

namespace yenc {

namespace {

#if YENC_X86
bool HasSse2() { return x86::DetectFeatures().sse2; }
bool HasSsse3() { return x86::DetectFeatures().ssse3; }
bool HasAvx2() {
  const x86::Features features = x86::DetectFeatures();
  return features.avx2 && features.popcnt && features.bmi;
}
bool HasAvx2Vpclmul() { return HasAvx2() && x86::DetectFeatures().vpclmul; }
#endif

constexpr ByteLoopKernel kByteLoopKernels[] = {
#if YENC_X86
    {"avx2+vpclmul", &x86::ByteLoopAvx2Vpclmul, &HasAvx2Vpclmul},
    {"avx2", &x86::ByteLoopAvx2, &HasAvx2},
    {"ssse3", &x86::ByteLoopSsse3, &HasSsse3},
    {"sse2", &x86::ByteLoopSse2, &HasSse2},
#endif
    {"portable", &ByteLoopPortable, &AlwaysSupported},
};

void ChooseByteLoop(PassOutput &out, const std::uint8_t *block, std::size_t length);

// Several objects may encode on several threads; every one of them may choose.
std::atomic<ByteLoopRoutine> gByteLoop{&ChooseByteLoop};

void ChooseByteLoop(PassOutput &out, const std::uint8_t *block, std::size_t length) {
  ChooseKernel(AvailableByteLoops(), gByteLoop)(out, block, length);
}

constinit SupportedKernels<ByteLoopRoutine, std::size(kByteLoopKernels)> supportedByteLoops;

}  // namespace

std::span<const ByteLoopKernel> AvailableByteLoops() { return supportedByteLoops.Of(kByteLoopKernels); }

bool ForceByteLoop(std::string_view name) { return ForceKernel(AvailableByteLoops(), name, gByteLoop); }

void RunByteLoop(PassOutput &out, const std::uint8_t *block, std::size_t length) {
  gByteLoop.load(std::memory_order_relaxed)(out, block, length);
}

}  // namespace yenc
