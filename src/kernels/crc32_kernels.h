// The variants of Crc32Update, for the dispatcher and for tests that run
// every variant against the portable reference.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/kernel_choice.h"

namespace yenc {

using Crc32Routine = std::uint32_t (*)(std::uint32_t running, const void *data, std::uint32_t length);
using Crc32Kernel = Kernel<Crc32Routine>;

// Table-driven, eight bytes per step with eight tables; runs anywhere.
std::uint32_t Crc32UpdateSlice8(std::uint32_t running, const void *data, std::uint32_t length);

// The variants this processor supports, best first; the reference is last.
std::span<const Crc32Kernel> AvailableCrc32s();

// Makes Crc32Update use the named variant from now on. False, and no
// change, when no supported variant has that name.
bool ForceCrc32(std::string_view name);

}  // namespace yenc
