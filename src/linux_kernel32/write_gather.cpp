#include "linux_kernel32/write_gather.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace k32::linux_layer {

Transfer WriteGather::Write(int descriptor, const unsigned char *bytes, DWORD size) {
  if (lost_) return {false, 0};
  if (gathers_ && used_ + size > kBlockSize && !Drain(descriptor)) return {false, 0};
  if (!gathers_ || size >= kBlockSize || !HasBlock()) return WriteStraight(descriptor, bytes, size);
  std::memcpy(block_.get() + used_, bytes, size);
  used_ += size;
  return {true, size};
}

bool WriteGather::Drain(int descriptor) {
  if (lost_) return false;
  if (used_ == 0) return true;
  const Transfer written = WriteStraight(descriptor, block_.get(), used_);
  used_ = 0;
  lost_ = !written.ok;
  return written.ok;
}

Transfer WriteGather::WriteStraight(int descriptor, const unsigned char *bytes, std::size_t size) {
  std::size_t total = 0;
  bool ok = true;
  while (total < size) {
    const ssize_t count = ::write(descriptor, bytes + total, size - total);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {  // a file that takes nothing more would otherwise be retried forever
      ok = false;
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  position_ += total;
  // Only a hint: a writeback that fails shows at the flush.
  if (gathers_ && position_ - writebackFrom_ >= kWritebackStep) {
    ::sync_file_range(descriptor, static_cast<off_t>(writebackFrom_), static_cast<off_t>(position_ - writebackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = position_;
  }
  return {ok, static_cast<DWORD>(total)};
}

bool WriteGather::HasBlock() {
  if (!block_) block_ = NewPageBlock(kBlockSize);
  if (!block_) gathers_ = false;
  return gathers_;
}

}  // namespace k32::linux_layer
