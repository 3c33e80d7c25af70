// The reads of one handle, served from blocks read ahead when the handle may have them.
//
// ReadFile is synchronous: it reads until the request is filled or the file
// ends. A read(2) that fails after some bytes of a request arrived gives those
// bytes as a success, and the failure comes with the next request, so the
// position a caller counts from the bytes reported is always the true one.
#pragma once

#include <cstddef>

#include "kernel32/kernel32.h"
#include "linux_kernel32/page_block.h"
#include "linux_kernel32/transfer.h"

namespace k32::linux_layer {

class ReadAhead {
 public:
  // Large enough that the system call costs little beside the copy, small
  // enough that the block is still in the processor's cache when it is copied out.
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static_assert(kBlockSize % kPageSize == 0);

  // A handle whose file no other handle of this layer may write (and that is
  // a regular file) may read ahead; any other reads straight into the caller's buffer.
  explicit ReadAhead(bool readsAhead) : readsAhead_(readsAhead) {}

  Transfer Read(int descriptor, unsigned char *out, DWORD size);

 private:
  // Reads into `out` until `size` bytes are in, the file ends or read(2) fails;
  // a failure is kept for the caller to report.
  std::size_t ReadFully(int descriptor, unsigned char *out, std::size_t size);

  // Reads the next block; false when no block could be had, and reading goes straight.
  bool Refill(int descriptor);

  bool readsAhead_;
  PageBlock block_;
  std::size_t begin_ = 0;  // the bytes read ahead and not yet handed out are block_[begin_, end_)
  std::size_t end_ = 0;
  bool failed_ = false;  // a read(2) failed; the next request that finds no byte left reports it
};

}  // namespace k32::linux_layer
