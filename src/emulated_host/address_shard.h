// The shard of a table that holds the record at an address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emulated_host {

// Spreads addresses evenly over `shards` (a power of two up to 2^32), also
// those that lie at the same offset in the heaps of different threads, which
// differ only in high bits: all bits are mixed by one multiplication, and the
// top bits of the product choose.
inline std::size_t ShardOfAddress(const void *address, std::size_t shards) {
  const std::uint64_t mixed =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address)) * std::uint64_t{0x9E3779B97F4A7C15};
  return static_cast<std::size_t>(mixed >> 32) & (shards - 1);
}

}  // namespace emulated_host
