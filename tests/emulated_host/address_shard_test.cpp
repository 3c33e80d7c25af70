#include "emulated_host/address_shard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace emulated_host {
namespace {

const void *At(std::uint64_t address) { return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(address)); }

// The objects that encoders on many threads make lie at the same offset in
// each thread's heap, heaps 64 MiB apart: they must not share a lock; nor
// should records made one after another.
TEST(AddressShard, SpreadsTheSameOffsetInTheHeapsOfManyThreads) {
  struct Case {
    const char *label;
    std::uint64_t first;
    std::uint64_t step;
  };
  const bool wide = sizeof(void *) == 8;
  for (const Case &c : {Case{"heaps 64 MiB apart", wide ? 0x7f10'0000'13b0 : 0x1000'13b0, 64 << 20},
                        Case{"records 16 bytes apart", wide ? 0x5555'5555'0000 : 0x0555'0000, 16},
                        Case{"pages apart", wide ? 0x7f00'0000'0040 : 0x2000'0040, 4096}}) {
    std::set<std::size_t> shards;
    for (std::uint64_t i = 0; i < 16; ++i) shards.insert(ShardOfAddress(At(c.first + i * c.step)));
    EXPECT_GE(shards.size(), 14u) << c.label;
  }
}

}  // namespace
}  // namespace emulated_host
