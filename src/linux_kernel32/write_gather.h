// The writes of one handle, gathered into blocks when the handle may have them,
// with the writeback to disk started early so that the flush at the end is short.
//
// A caller sees the results and counts of synchronous writes, with the one
// difference that Windows' own cache also has: a gathered block that cannot be
// written is reported by the next write, flush or close. From then on every
// write and flush of the handle fails, so that the loss is never hidden.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel32/kernel32.h"
#include "linux_kernel32/page_block.h"
#include "linux_kernel32/transfer.h"

namespace k32::linux_layer {

class WriteGather {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static_assert(kBlockSize % kPageSize == 0);
  // The disk is asked to start writing what has been written each time this much more has come.
  static constexpr std::uint64_t kWritebackStep = 2 * 1024 * 1024;

  // A handle on a regular file that no other handle of this layer may read
  // may gather; any other writes each request at once.
  explicit WriteGather(bool gathers) : gathers_(gathers) {}

  Transfer Write(int descriptor, const unsigned char *bytes, DWORD size);

  // Writes out what is gathered; false when that, or a gathered block before it, could not be written.
  bool Drain(int descriptor);

  // Where the writes of the handle end in its file, the gathered ones included.
  std::uint64_t End() const { return position_ + used_; }

  // After a Drain, once the descriptor has been moved to `position`: the next write goes there.
  void MovedTo(std::uint64_t position) { position_ = writebackFrom_ = position; }

 private:
  Transfer WriteStraight(int descriptor, const unsigned char *bytes, std::size_t size);
  bool HasBlock();

  bool gathers_;
  PageBlock block_;
  std::size_t used_ = 0;
  bool lost_ = false;
  std::uint64_t position_ = 0;  // bytes written through this handle: where it stands in its file
  std::uint64_t writebackFrom_ = 0;
};

}  // namespace k32::linux_layer
