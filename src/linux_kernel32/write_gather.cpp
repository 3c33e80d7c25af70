#include "linux_kernel32/write_gather.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace k32::linux_layer {

Transfer WriteGather::Write(int descriptor, const unsigned char *bytes, DWORD size) {
  if (lost_) return {false, 0};
  if (gathers_ && used_ + size > kBlockSize && !HandOn(descriptor)) return {false, 0};
  if (!gathers_ || size >= kBlockSize || !HasBlock()) {
    // Straight out, behind every block handed on before it.
    if (!Settle()) return {false, 0};
    const Transfer written = WriteFully(descriptor, bytes, size);
    end_ += written.count;
    return written;
  }
  std::memcpy(block_.get() + used_, bytes, size);
  used_ += size;
  return {true, size};
}

bool WriteGather::Drain(int descriptor) {
  const bool handedOn = !lost_ && HandOn(descriptor);
  // Settled even after a loss, so that the end counts only what was written.
  const bool settled = Settle();
  return handedOn && settled;
}

bool WriteGather::Close(int descriptor) {
  const bool drained = Drain(descriptor);
  Stop();
  return drained;
}

Transfer WriteGather::WriteFully(int descriptor, const unsigned char *bytes, std::size_t size) {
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
  writtenTo_ += total;
  // Only a hint: a writeback that fails shows at the flush.
  if (gathers_ && writtenTo_ - writebackFrom_ >= kWritebackStep) {
    ::sync_file_range(descriptor, static_cast<off_t>(writebackFrom_), static_cast<off_t>(writtenTo_ - writebackFrom_),
                      SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = writtenTo_;
  }
  return {ok, static_cast<DWORD>(total)};
}

bool WriteGather::HandOn(int descriptor) {
  if (used_ == 0) return true;
  const std::size_t used = std::exchange(used_, 0);
  end_ += used;
  if (!writer_.joinable()) {
    if (!WriteFully(descriptor, block_.get(), used).ok) {
      lost_ = true;
      end_ = writtenTo_;
      return false;
    }
    if (++blocksWritten_ >= kBlocksBeforeThread) StartThread(descriptor);
    return true;
  }
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return spareCount_ > 0 || lost_; });
  if (lost_) return false;
  queue_[(first_ + count_) % queue_.size()] = {std::move(block_), used};
  ++count_;
  block_ = std::move(spare_[--spareCount_]);
  handedOn_.notify_one();
  return true;
}

bool WriteGather::Settle() {
  if (writer_.joinable()) {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return count_ == 0 && !writing_; });
  }
  // The thread is idle: what it wrote is the whole count.
  if (lost_) end_ = writtenTo_;
  return !lost_;
}

bool WriteGather::HasBlock() {
  if (!block_) block_ = NewPageBlock(kBlockSize);
  if (!block_) gathers_ = false;
  return gathers_;
}

void WriteGather::StartThread(int descriptor) {
  for (PageBlock &block : spare_) {
    block = NewPageBlock(kBlockSize);
    if (!block) {
      spare_ = {};
      return;  // no room to write behind into: each block is written when it is full
    }
  }
  spareCount_ = spare_.size();
  try {
    writer_ = std::thread([this, descriptor] { WriteBehindLoop(descriptor); });
  } catch (const std::system_error &) {
    spare_ = {};
    spareCount_ = 0;
  }
}

void WriteGather::WriteBehindLoop(int descriptor) {
  std::unique_lock lock(mutex_);
  for (;;) {
    handedOn_.wait(lock, [this] { return count_ > 0 || stopping_; });
    if (count_ == 0) return;  // stopping, with every block written
    Queued queued = std::move(queue_[first_]);
    first_ = (first_ + 1) % queue_.size();
    --count_;
    writing_ = true;
    const bool lostBefore = lost_;
    lock.unlock();
    // After a loss nothing more is written: the file ends where the loss began.
    const bool ok = !lostBefore && WriteFully(descriptor, queued.block.get(), queued.used).ok;
    lock.lock();
    writing_ = false;
    if (!ok) lost_ = true;
    spare_[spareCount_++] = std::move(queued.block);
    written_.notify_one();
  }
}

void WriteGather::Stop() {
  if (!writer_.joinable()) return;
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  handedOn_.notify_one();
  writer_.join();
}

}  // namespace k32::linux_layer
