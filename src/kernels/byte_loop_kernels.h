// The variants of the byte loop, for the dispatcher and for tests that run
// every variant against the portable reference.
#pragma once

#include <span>
#include <string_view>

#include "kernels/byte_loop.h"
#include "kernels/kernel_choice.h"

namespace yenc {

using ByteLoopKernel = Kernel<ByteLoopRoutine>;

// The variants this processor supports, best first; the reference is last.
std::span<const ByteLoopKernel> AvailableByteLoops();

// Makes RunByteLoop use the named variant from now on. False, and no
// change, when no supported variant has that name.
bool ForceByteLoop(std::string_view name);

}  // namespace yenc
