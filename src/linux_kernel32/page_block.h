// Buffers for the layer's blocks that start on a page boundary, as the pages of
// the page cache do: the kernel's copy between a file and a buffer is far
// faster when the two are aligned alike.
//
// The blocks are mapped with mmap(2), and a released block is kept for the
// next handle that needs one of its size, up to a few of each: a handle per
// part file would otherwise map, fault in and unmap a fresh block each time,
// while the other threads' page faults wait on the same address space. The
// blocks kept are never more than were in use at once before.
#pragma once

#include <cstddef>
#include <memory>

namespace k32::linux_layer {

inline constexpr std::size_t kPageSize = 4096;

struct PageBlockRelease {
  std::size_t size = 0;
  void operator()(unsigned char *block) const;
};

using PageBlock = std::unique_ptr<unsigned char[], PageBlockRelease>;

// A block of `size` bytes, a multiple of kPageSize; null when memory ran out.
PageBlock NewPageBlock(std::size_t size);

}  // namespace k32::linux_layer
