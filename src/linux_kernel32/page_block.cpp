#include "linux_kernel32/page_block.h"

#include <sys/mman.h>

#include <array>
#include <mutex>

namespace k32::linux_layer {

namespace {

// Blocks kept of each size: as many as the handles of a run of several
// workers release and take again, one after the other.
constexpr std::size_t kKeptPerSize = 16;
// The sizes the layer uses; blocks of any other size are freed at once.
constexpr std::array<std::size_t, 2> kKeptSizes{128 * 1024, 256 * 1024};

struct KeptBlocks {
  std::mutex mutex;
  std::array<std::array<unsigned char *, kKeptPerSize>, kKeptSizes.size()> blocks{};
  std::array<std::size_t, kKeptSizes.size()> counts{};

  // Gives the blocks kept back when the library is unloaded or the program ends.
  ~KeptBlocks() {
    for (std::size_t index = 0; index < kKeptSizes.size(); ++index) {
      for (std::size_t block = 0; block < counts[index]; ++block) ::munmap(blocks[index][block], kKeptSizes[index]);
      counts[index] = 0;
    }
  }
};

// Made when the library is loaded, before any handle, so that it is destroyed
// after the handles still open then, which give their blocks back to it.
KeptBlocks gKept;

// The place of `size` among the sizes kept, or kKeptSizes.size().
std::size_t KeptIndex(std::size_t size) {
  std::size_t index = 0;
  while (index < kKeptSizes.size() && kKeptSizes[index] != size) ++index;
  return index;
}

}  // namespace

PageBlock NewPageBlock(std::size_t size) {
  const std::size_t index = KeptIndex(size);
  if (index < kKeptSizes.size()) {
    const std::scoped_lock lock(gKept.mutex);
    if (gKept.counts[index] > 0) return PageBlock(gKept.blocks[index][--gKept.counts[index]], {size});
  }
  // Mapped, not taken from the heap: a block freed goes back to the system
  // at once, whatever the program's allocator keeps of what it frees.
  void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return PageBlock(block == MAP_FAILED ? nullptr : static_cast<unsigned char *>(block), {size});
}

void PageBlockRelease::operator()(unsigned char *block) const {
  const std::size_t index = KeptIndex(size);
  if (index < kKeptSizes.size()) {
    const std::scoped_lock lock(gKept.mutex);
    if (gKept.counts[index] < kKeptPerSize) {
      gKept.blocks[index][gKept.counts[index]++] = block;
      return;
    }
  }
  ::munmap(block, size);
}

}  // namespace k32::linux_layer
