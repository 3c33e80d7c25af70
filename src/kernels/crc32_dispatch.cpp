// Crc32Update runs the best variant for this processor, chosen on its first
// call (see kernel_choice.h for YENC_FORCE_KERNEL).

#include <atomic>

#include "kernels/arch_kernels.h"
#include "kernels/crc32.h"
#include "kernels/crc32_kernels.h"

namespace yenc {

namespace {

constexpr auto kCrc32Kernels = JoinKernels(kArchCrc32s, std::to_array<Crc32Kernel>({
                                                            {"slice8", &Crc32UpdateSlice8, &AlwaysSupported},
                                                            {"portable", &Crc32UpdatePortable, &AlwaysSupported},
                                                        }));

std::uint32_t ChooseCrc32(std::uint32_t running, const void *data, std::uint32_t length);

// Several objects may encode on several threads; every one of them may choose.
std::atomic<Crc32Routine> gCrc32{&ChooseCrc32};

std::uint32_t ChooseCrc32(std::uint32_t running, const void *data, std::uint32_t length) {
  return ChooseKernel(AvailableCrc32s(), gCrc32)(running, data, length);
}

constinit SupportedKernels<Crc32Routine, kCrc32Kernels.size()> supportedCrc32s;

}  // namespace

std::span<const Crc32Kernel> AvailableCrc32s() { return supportedCrc32s.Of(kCrc32Kernels); }

bool ForceCrc32(std::string_view name) { return ForceKernel(AvailableCrc32s(), name, gCrc32); }

std::uint32_t Crc32Update(std::uint32_t running, const void *data, std::uint32_t length) {
  return gCrc32.load(std::memory_order_relaxed)(running, data, length);
}

}  // namespace yenc
