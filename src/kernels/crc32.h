// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), as zlib's crc32
// computes it, fed block after block: each result is the next running value.
#pragma once

#include <cstdint>

namespace yenc {

// With no data the result is 0, whatever the running value.
std::uint32_t Crc32Update(std::uint32_t running, const void *data, std::uint32_t length);

// The portable reference: one 256-entry table, eight bytes per step.
std::uint32_t Crc32UpdatePortable(std::uint32_t running, const void *data, std::uint32_t length);

}  // namespace yenc
