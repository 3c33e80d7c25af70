// The shard of a table that holds the record at an address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emulated_host {

inline constexpr std::size_t kAddressShards = 1024;

// Spreads addresses evenly over kAddressShards, also those that lie at the
// same offset in the heaps of different threads, which differ only in high
// bits: the address, less the low bits that 16-byte alignment leaves zero, is
// mixed by one multiplication, and the top bits of the product choose.
inline std::size_t ShardOfAddress(const void *address) {
  const std::uint64_t mixed =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address) >> 4) * std::uint64_t{0x9E3779B97F4A7C15};
  return static_cast<std::size_t>(mixed >> 54);
}

}  // namespace emulated_host
