// RunByteLoop runs the best variant for this processor, chosen on its first
// call (see kernel_choice.h for YENC_FORCE_KERNEL).

#include <atomic>

#include "kernels/arch_kernels.h"
#include "kernels/byte_loop.h"
#include "kernels/byte_loop_kernels.h"

namespace yenc {

namespace {

constexpr auto kByteLoopKernels =
    JoinKernels(kArchByteLoops, std::to_array<ByteLoopKernel>({{"portable", &ByteLoopPortable, &AlwaysSupported}}));

void ChooseByteLoop(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);

// Several objects may encode on several threads; every one of them may choose.
std::atomic<ByteLoopRoutine> gByteLoop{&ChooseByteLoop};

void ChooseByteLoop(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length) {
  ChooseKernel(AvailableByteLoops(), gByteLoop)(out, block, length);
}

constinit SupportedKernels<ByteLoopRoutine, kByteLoopKernels.size()> supportedByteLoops;

}  // namespace

std::span<const ByteLoopKernel> AvailableByteLoops() { return supportedByteLoops.Of(kByteLoopKernels); }

bool ForceByteLoop(std::string_view name) { return ForceKernel(AvailableByteLoops(), name, gByteLoop); }

void RunByteLoop(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length) {
  gByteLoop.load(std::memory_order_relaxed)(out, block, length);
}

}  // namespace yenc
