// The writes of one handle, gathered into blocks when the handle may have them,
// with the writeback to disk started early so that the flush at the end is short.
//
// A caller sees the results and counts of synchronous writes, with the one
// difference that Windows' own cache also has: a gathered block that cannot be
// written is reported by the next write, flush or close. From then on every
// write and flush of the handle fails, so that the loss is never hidden.
//
// Once a handle has written kBlocksBeforeThread blocks, a thread of its own
// writes the full blocks behind the caller, as the Windows cache writes
// behind a writer: the copy into the page cache, about as long as the encoding
// itself, runs beside it. The caller waits only when every block of the ring
// is still to be written. The thread writes the blocks in order, one at a
// time; after a failure it writes nothing more. A write as large as a block,
// a flush, a move or a close first waits until the thread has written all.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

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
  // The blocks that the caller writes itself first: a file of no more (a
  // part of a Usenet set, or a few of them) costs no thread.
  static constexpr std::size_t kBlocksBeforeThread = 8;
  // The blocks of a handle that writes behind: the one it gathers into and
  // those handed to the thread.
  static constexpr std::size_t kRingBlocks = 4;

  // A handle on a regular file that no other handle of this layer may read
  // may gather; any other writes each request at once.
  explicit WriteGather(bool gathers) : gathers_(gathers) {}
  ~WriteGather() { Stop(); }
  WriteGather(const WriteGather &) = delete;
  WriteGather &operator=(const WriteGather &) = delete;

  Transfer Write(int descriptor, const unsigned char *bytes, DWORD size);

  // Writes out what is gathered, and waits for the blocks the thread is to
  // write; false when any of it, or a gathered block before it, could not be written.
  bool Drain(int descriptor);

  // Drains, and ends the writing thread: the descriptor may be closed after it.
  bool Close(int descriptor);

  // Where the writes of the handle end in its file, the gathered ones included.
  std::uint64_t End() const { return end_ + used_; }

  // After a Drain, once the descriptor has been moved to `position`: the next write goes there.
  void MovedTo(std::uint64_t position) { end_ = writtenTo_ = writebackFrom_ = position; }

 private:
  // Writes `size` bytes at the descriptor's position, and starts the
  // writeback of each kWritebackStep written. Called by the caller, or by the
  // thread, never by both at once.
  Transfer WriteFully(int descriptor, const unsigned char *bytes, std::size_t size);
  // Hands the gathered block on: to the thread, or written now.
  bool HandOn(int descriptor);
  // Waits until the thread has written every block handed to it. False after a loss.
  bool Settle();
  bool HasBlock();
  void StartThread(int descriptor);
  void WriteBehindLoop(int descriptor);
  void Stop();

  // The caller's side, under the handle's lock.
  bool gathers_;
  PageBlock block_;
  std::size_t used_ = 0;
  std::uint64_t end_ = 0;  // where the gathered block starts: the bytes written or handed on
  std::size_t blocksWritten_ = 0;

  // The writer's side: the caller's before the thread starts and after it
  // settles, the thread's in between.
  std::uint64_t writtenTo_ = 0;
  std::uint64_t writebackFrom_ = 0;

  // Shared with the thread under mutex_.
  std::mutex mutex_;
  std::condition_variable handedOn_;  // the thread waits for a block, or to stop
  std::condition_variable written_;   // the caller waits for a free block, or for all to be written
  struct Queued {
    PageBlock block;
    std::size_t used = 0;
  };
  std::array<Queued, kRingBlocks - 1> queue_;  // from first_, count_ of them
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::array<PageBlock, kRingBlocks - 1> spare_;  // free blocks, spareCount_ of them
  std::size_t spareCount_ = 0;
  bool writing_ = false;  // the thread is writing a block it took off the queue
  bool stopping_ = false;
  // A block could not be written. Set under mutex_, read without it by the caller.
  std::atomic<bool> lost_ = false;
  std::thread writer_;
};

}  // namespace k32::linux_layer
