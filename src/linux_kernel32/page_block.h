// Buffers for the layer's blocks that start on a page boundary, as the pages of
// the page cache do: the kernel's copy between a file and a buffer is far
// faster when the two are aligned alike.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace k32::linux_layer {

inline constexpr std::size_t kPageSize = 4096;

struct PageBlockRelease {
  void operator()(unsigned char *block) const { std::free(block); }
};

using PageBlock = std::unique_ptr<unsigned char[], PageBlockRelease>;

// A block of `size` bytes, a multiple of kPageSize; null when memory ran out.
inline PageBlock NewPageBlock(std::size_t size) {
  return PageBlock(static_cast<unsigned char *>(std::aligned_alloc(kPageSize, size)));
}

}  // namespace k32::linux_layer
