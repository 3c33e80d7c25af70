#include "linux_kernel32/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace k32::linux_layer {

Transfer ReadAhead::Read(int descriptor, unsigned char *out, DWORD size) {
  std::size_t total = 0;
  while (total < size) {
    if (begin_ < end_) {
      const std::size_t count = std::min<std::size_t>(end_ - begin_, size - total);
      std::memcpy(out + total, block_.get() + begin_, count);
      begin_ += count;
      total += count;
      continue;
    }
    if (failed_) break;
    const std::size_t wanted = size - total;
    // A request as large as a block gains nothing from the extra copy.
    if (readsAhead_ && wanted < kBlockSize && Refill(descriptor)) {
      if (begin_ == end_) break;  // the file ends, or the read failed before any byte came
      continue;
    }
    total += ReadFully(descriptor, out + total, wanted);
    break;
  }
  if (total == 0 && size > 0 && failed_) {
    failed_ = false;
    return {false, 0};
  }
  return {true, static_cast<DWORD>(total)};
}

std::size_t ReadAhead::ReadFully(int descriptor, unsigned char *out, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t count = ::read(descriptor, out + total, size - total);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  return total;
}

bool ReadAhead::Refill(int descriptor) {
  if (!block_) {
    block_ = NewPageBlock(kBlockSize);
    if (!block_) {
      readsAhead_ = false;
      return false;
    }
  }
  begin_ = 0;
  end_ = ReadFully(descriptor, block_.get(), kBlockSize);
  return true;
}

}  // namespace k32::linux_layer
