// Slicing-by-8 on the bare CRC register (no complement on entry or exit),
// for the kernels that hand it the bytes they leave.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yenc {

std::uint32_t Crc32Slice8Register(std::uint32_t reg, const std::uint8_t *p, std::size_t length);

}  // namespace yenc
