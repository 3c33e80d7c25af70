#include "linux_kernel32/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace k32::linux_layer {

Transfer ReadAhead::Read(int descriptor, unsigned char *out, DWORD size) {
  std::size_t total = 0;
  while (total < size) {
    if (begin_ < end_) {
      const std::size_t count = std::min<std::size_t>(end_ - begin_, size - total);
      std::memcpy(out + total, Slot(first_) + begin_, count);
      begin_ += count;
      total += count;
      continue;
    }
    if (failed_) break;
    const std::size_t wanted = size - total;
    // A request as large as a block gains nothing from the extra copy, as
    // long as nothing is being read ahead of it.
    if (readsAhead_ && (wanted < kBlockSize || reader_.joinable()) && Refill(descriptor)) {
      if (begin_ == end_) break;  // the file ends, or the read failed before any byte came
      continue;
    }
    const Filled read = ReadFully(descriptor, out + total, wanted);
    total += read.count;
    failed_ = read.failed;
    break;
  }
  if (total == 0 && size > 0 && failed_) {
    failed_ = false;
    return {false, 0};
  }
  position_ += total;
  return {true, static_cast<DWORD>(total)};
}

ReadAhead::Filled ReadAhead::ReadFully(int descriptor, unsigned char *out, std::size_t size) {
  Filled filled;
  while (filled.count < size) {
    const ssize_t count = ::read(descriptor, out + filled.count, size - filled.count);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      filled.failed = true;
      break;
    }
    filled.count += static_cast<std::size_t>(count);
  }
  return filled;
}

// While the thread reads and nothing is read ahead beyond the block being
// served, spins for about as long as a block takes to read: the next one is
// near, and a sleep and a wake would cost as long as the wait.
void ReadAhead::WaitBriefly() const {
  const auto waiting = [this] {
    return held_.load(std::memory_order_acquire) == 1 && !halted_.load(std::memory_order_acquire);
  };
  if (!waiting()) return;
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  do {
    for (int pause = 0; pause < 64 && waiting(); ++pause) __builtin_ia32_pause();
  } while (waiting() && std::chrono::steady_clock::now() < until);
}

bool ReadAhead::Refill(int descriptor) {
  if (!ring_[0]) {
    ring_[0] = NewPageBlock(kBlockSize);
    if (!ring_[0]) {
      readsAhead_ = false;
      return false;
    }
  }
  if (serving_) WaitBriefly();
  std::unique_lock lock(mutex_);
  if (serving_) {
    first_ = (first_ + 1) % kRingBlocks;
    --held_;
    if (threadWaits_ && kRingBlocks - held_ >= kWakeRoom) roomMade_.notify_one();
  }
  Filled filled;
  if (held_ == 0 && halted_) {
    // Nothing is read ahead, nor being read: the caller reads the block
    // itself, into the first, which is always there.
    first_ = 0;
    lock.unlock();
    filled = ReadFully(descriptor, Slot(first_), kBlockSize);
    lock.lock();
    held_ = 1;
    if (filled.Full() && (reader_.joinable() || ++blocksReadByCaller_ >= kBlocksBeforeThread)) {
      ReadOnAhead(descriptor);
    }
  } else {
    callerWaits_ = true;
    blockRead_.wait(lock, [this] { return held_ > 0; });
    callerWaits_ = false;
    filled = filled_[first_];
  }
  serving_ = true;
  begin_ = 0;
  end_ = filled.count;
  failed_ = filled.failed;
  return true;
}

// Called with mutex_ held.
void ReadAhead::ReadOnAhead(int descriptor) {
  if (stopping_) return;
  if (!reader_.joinable()) {
    for (PageBlock &block : ring_) {
      if (!block) block = NewPageBlock(kBlockSize);
      if (!block) return;  // no room to read ahead into: each block is read when it is asked for
    }
    try {
      reader_ = std::thread([this, descriptor] { ReadAheadLoop(descriptor); });
    } catch (const std::system_error &) {
      return;  // no thread to be had: each block is read when it is asked for
    }
  }
  halted_ = false;
  if (threadWaits_) roomMade_.notify_one();
}

void ReadAhead::ReadAheadLoop(int descriptor) {
  std::unique_lock lock(mutex_);
  for (;;) {
    threadWaits_ = true;
    roomMade_.wait(lock, [this] { return stopping_ || (!halted_ && held_ < kRingBlocks); });
    threadWaits_ = false;
    if (stopping_) return;
    const std::size_t slot = (first_ + held_) % kRingBlocks;
    lock.unlock();
    const Filled filled = ReadFully(descriptor, Slot(slot), kBlockSize);
    lock.lock();
    filled_[slot] = filled;
    ++held_;
    // A short block is the end of the file or a failure: the caller, once it
    // has come so far, reads again itself and finds what the file holds then.
    if (!filled.Full()) halted_ = true;
    if (callerWaits_) blockRead_.notify_one();
  }
}

void ReadAhead::Stop() {
  if (!reader_.joinable()) return;
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  roomMade_.notify_one();
  reader_.join();
  const std::scoped_lock lock(mutex_);
  halted_ = true;
}

void ReadAhead::Restart(std::uint64_t position) {
  Stop();
  const std::scoped_lock lock(mutex_);
  serving_ = false;
  begin_ = 0;
  end_ = 0;
  failed_ = false;
  first_ = 0;
  held_ = 0;
  stopping_ = false;
  // A read from the new position is a new run: a part of a few blocks read
  // after a seek costs no thread, as a short file costs none.
  blocksReadByCaller_ = 0;
  position_ = position;
}

}  // namespace k32::linux_layer
