// The reads of one handle, served from blocks read ahead when the handle may have them.
//
// ReadFile is synchronous: it reads until the request is filled or the file
// ends. A read(2) that fails after some bytes of a request arrived gives those
// bytes as a success, and the failure comes with the next request, so the
// position a caller counts from the bytes reported is always the true one.
//
// Once a file proves longer than kBlocksBeforeThread blocks, a thread of the
// handle's own reads the blocks that follow into a ring while the caller works
// on the ones before, as the Windows cache reads ahead of a sequential reader: the copy
// out of the page cache, about as long as the encoding itself, runs beside
// it. With several blocks ahead the caller rarely waits for one, however late
// the thread wakes. The thread is woken only once half the ring is free, so
// that it reads several blocks in a row for each wake rather than one; a
// caller that finds no block spins briefly before it sleeps, as the thread is
// then reading the next. Only one read(2) of the descriptor is under way at
// any time, in the order a single reader would make them, and the thread stops
// at a short block, so the bytes and their failures come exactly as without it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "kernel32/kernel32.h"
#include "linux_kernel32/page_block.h"
#include "linux_kernel32/transfer.h"

namespace k32::linux_layer {

class ReadAhead {
 public:
  // Large enough that the system call costs little beside the copy, small
  // enough that a block is still in the processor's caches when it is copied out.
  static constexpr std::size_t kBlockSize = 128 * 1024;
  static constexpr std::size_t kRingBlocks = 8;
  // Free blocks that make it worth waking the thread.
  static constexpr std::size_t kWakeRoom = kRingBlocks / 2;
  // The blocks that the caller reads itself first: a file of no more (a part
  // of a Usenet set, of 700 KiB or so) costs no thread, whose start and
  // hand-overs cost more than they save on it.
  static constexpr std::size_t kBlocksBeforeThread = 8;
  static_assert(kBlockSize % kPageSize == 0);
  // How long a caller spins for the block the thread is reading.
  static constexpr std::chrono::microseconds kSpinTime{50};

  // A handle whose file no other handle of this layer may write (and that is
  // a regular file) may read ahead; any other reads straight into the caller's buffer.
  explicit ReadAhead(bool readsAhead) : readsAhead_(readsAhead) {}
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead &) = delete;
  ReadAhead &operator=(const ReadAhead &) = delete;

  Transfer Read(int descriptor, unsigned char *out, DWORD size);

  // Ends the reading thread, waiting for a read under way: the descriptor may
  // be closed after it.
  void Stop();

  // Where the reads stand: the bytes handed out since the open, or since the
  // last restart from the position it was given.
  std::uint64_t Position() const { return position_; }

  // Stops reading ahead and forgets every block read ahead, so that the next
  // read starts where the descriptor now stands, at `position`.
  void Restart(std::uint64_t position);

 private:
  // A block's bytes and whether read(2) failed after them.
  struct Filled {
    std::size_t count = 0;
    bool failed = false;
    bool Full() const { return count == kBlockSize && !failed; }
  };

  // Reads into `out` until `size` bytes are in, the file ends or read(2) fails.
  static Filled ReadFully(int descriptor, unsigned char *out, std::size_t size);

  // Hands back the block the caller was serving and makes the next one
  // current: the one read ahead when the thread is reading, else one read
  // now. False when no ring could be had, and reading goes straight.
  bool Refill(int descriptor);
  void WaitBriefly() const;
  // Starts the thread, or sets it reading again after a block read by the caller came full.
  void ReadOnAhead(int descriptor);
  void ReadAheadLoop(int descriptor);
  unsigned char *Slot(std::size_t index) const { return ring_[index].get(); }

  bool readsAhead_;
  std::size_t blocksReadByCaller_ = 0;  // full ones, before the thread starts
  // The first block serves a file read without the thread; the others are
  // had when the thread starts, so that a short file costs one block.
  std::array<PageBlock, kRingBlocks> ring_;

  // The caller's side: the block it serves is the ring's first, its bytes
  // [begin_, end_) not yet handed out.
  bool serving_ = false;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;  // a read(2) failed; the next request that finds no byte left reports it
  std::uint64_t position_ = 0;

  // Shared with the reading thread under mutex_.
  std::mutex mutex_;
  std::condition_variable blockRead_;  // the caller waits for a block
  std::condition_variable roomMade_;   // the thread waits for room, or to go on, or to stop
  std::size_t first_ = 0;              // the ring's oldest block, the one the caller serves
  // Blocks read and not yet handed back, from first_ on; changed under
  // mutex_, read without it by a caller spinning for the next block.
  std::atomic<std::size_t> held_ = 0;
  std::array<Filled, kRingBlocks> filled_{};
  // The thread is not to read: it has not started, or met a short block.
  // Changed under mutex_, read without it as held_ is.
  std::atomic<bool> halted_ = true;
  bool callerWaits_ = false;
  bool threadWaits_ = false;
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace k32::linux_layer
