// The CRC-32 of two runs of bytes joined, from the CRC of each and the
// second's length, without the bytes: the first CRC is carried over the
// second run's length of zero bits, which is a multiplication by x^(8n)
// modulo the CRC's polynomial, and the second CRC is added.
#pragma once

#include <cstdint>

namespace yenc {

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::int64_t secondLength);

}  // namespace yenc
