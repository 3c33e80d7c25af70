// The variants of the decoding loop, for the dispatcher and for tests that
// run every variant against the portable reference.
#pragma once

#include <span>
#include <string_view>

#include "kernels/decode_loop.h"
#include "kernels/kernel_choice.h"

namespace yenc {

using DecodeLoopKernel = Kernel<DecodeLoopRoutine>;

// The variants this processor supports, best first; the reference is last.
std::span<const DecodeLoopKernel> AvailableDecodeLoops();

// Makes RunDecodeLoop use the named variant from now on. False, and no
// change, when no supported variant has that name.
bool ForceDecodeLoop(std::string_view name);

}  // namespace yenc
