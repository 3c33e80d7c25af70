// RunDecodeLoop runs the best variant for this processor, chosen on its first
// call (see kernel_choice.h for YENC_FORCE_KERNEL).

#include <atomic>

#include "kernels/arch_kernels.h"
#include "kernels/decode_loop.h"
#include "kernels/decode_loop_kernels.h"

namespace yenc {

namespace {

constexpr auto kDecodeLoopKernels =
    JoinKernels(kArchDecodeLoops,
                std::to_array<DecodeLoopKernel>({{"portable", &DecodeLoopPortable, &AlwaysSupported}}));

DecodeResult ChooseDecodeLoop(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);

// Several objects may decode on several threads; every one of them may choose.
std::atomic<DecodeLoopRoutine> gDecodeLoop{&ChooseDecodeLoop};

DecodeResult ChooseDecodeLoop(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out) {
  return ChooseKernel(AvailableDecodeLoops(), gDecodeLoop)(state, text, length, out);
}

constinit SupportedKernels<DecodeLoopRoutine, kDecodeLoopKernels.size()> supportedDecodeLoops;

}  // namespace

std::span<const DecodeLoopKernel> AvailableDecodeLoops() { return supportedDecodeLoops.Of(kDecodeLoopKernels); }

bool ForceDecodeLoop(std::string_view name) { return ForceKernel(AvailableDecodeLoops(), name, gDecodeLoop); }

DecodeResult RunDecodeLoop(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out) {
  return gDecodeLoop.load(std::memory_order_relaxed)(state, text, length, out);
}

}  // namespace yenc
