// The routines that work on an open handle: reads, writes, flush, size, position and close.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "linux_kernel32/bool_result.h"
#include "linux_kernel32/handle_registry.h"
#include "linux_kernel32/last_error.h"
#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {
namespace {

// The file behind `handle` when the handle is open with `access`.
std::shared_ptr<OpenFile> FindWithAccess(HANDLE handle, DWORD access) {
  std::shared_ptr<OpenFile> file = FindOpenFile(handle);
  if (file && (file->sharing.access & access) == 0) return nullptr;
  return file;
}

// Where the handle's writes end, gathered ones included.
std::uint64_t EndOfWrites(OpenFile &file) {
  const std::scoped_lock lock(file.io);
  return file.writes.End();
}

}  // namespace

// Synchronous, like a handle opened without FILE_FLAG_OVERLAPPED: reads until
// `toRead` bytes are in or the file ends, which is a success with what was read.
BOOL ReadFile(HANDLE file, void *buffer, DWORD toRead, DWORD *bytesRead, Overlapped *overlapped) {
  if (bytesRead == nullptr) return kFalse;
  *bytesRead = 0;
  const std::shared_ptr<OpenFile> open = FindWithAccess(file, kGenericRead);
  if (!open || overlapped != nullptr) return kFalse;
  const std::scoped_lock lock(open->io);
  const Transfer read = open->reads.Read(open->descriptor, static_cast<unsigned char *>(buffer), toRead);
  *bytesRead = read.count;
  return ToBool(read.ok);
}

BOOL WriteFile(HANDLE file, const void *buffer, DWORD toWrite, DWORD *bytesWritten, Overlapped *overlapped) {
  if (bytesWritten == nullptr) return kFalse;
  *bytesWritten = 0;
  const std::shared_ptr<OpenFile> open = FindWithAccess(file, kGenericWrite);
  if (!open || overlapped != nullptr) return kFalse;
  const std::scoped_lock lock(open->io);
  const Transfer written =
      open->writes.Write(open->descriptor, static_cast<const unsigned char *>(buffer), toWrite);
  *bytesWritten = written.count;
  return ToBool(written.ok);
}

// Windows refuses to flush a handle without write access; so does this layer.
// The flush fails when anything written through the handle was lost.
BOOL FlushFileBuffers(HANDLE file) {
  const std::shared_ptr<OpenFile> open = FindWithAccess(file, kGenericWrite);
  if (!open) return kFalse;
  const std::scoped_lock lock(open->io);
  const bool drained = open->writes.Drain(open->descriptor);
  return ToBool(drained && ::fsync(open->descriptor) == 0);
}

// The handle is gone whatever close(2) reports; on Linux the descriptor is freed even after EINTR.
// A call still running on the handle in another thread ends first.
BOOL CloseHandle(HANDLE object) {
  const std::shared_ptr<OpenFile> open = Unregister(object);
  if (!open) return kFalse;
  const std::scoped_lock lock(open->io);
  // No read ahead may reach the descriptor, or whatever file takes its number, after the close.
  open->reads.Stop();
  const bool drained = open->writes.Drain(open->descriptor);
  const bool closed = ::close(open->descriptor) == 0 || errno == EINTR;
  return ToBool(drained && closed);
}

// A failure gives INVALID_FILE_SIZE with the reason in the last error; a
// success sets the last error to NO_ERROR, so that a size whose low half is
// INVALID_FILE_SIZE is told apart from a failure. The size counts the bytes
// gathered for writing and not yet written out, as Windows counts what sits
// in its cache.
DWORD GetFileSize(HANDLE file, DWORD *sizeHigh) {
  const std::shared_ptr<OpenFile> open = FindOpenFile(file);
  struct stat status;
  const bool known = open && ::fstat(open->descriptor, &status) == 0;
  if (!known) {
    SetLastError(open ? WindowsErrorOf(errno) : kErrorInvalidHandle);
    if (sizeHigh != nullptr) *sizeHigh = 0;
    return kInvalidFileSize;
  }
  SetLastError(kNoError);
  const std::uint64_t size = std::max(static_cast<std::uint64_t>(status.st_size), EndOfWrites(*open));
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

namespace {

DWORD FailedMove(DWORD error) {
  SetLastError(error);
  return kInvalidSetFilePointer;
}

// The position that a move by `distance` with `method` gives, from where the
// caller stands; none, with the reason in the last error, for a method that
// does not exist or a position before the file's start.
std::optional<std::int64_t> MoveTarget(int descriptor, std::int64_t current, std::int64_t distance, DWORD method) {
  std::int64_t from = 0;
  if (method == kFileCurrent) {
    from = current;
  } else if (method == kFileEnd) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
      SetLastError(WindowsErrorOf(errno));
      return std::nullopt;
    }
    from = status.st_size;
  } else if (method != kFileBegin) {
    SetLastError(kErrorInvalidParameter);
    return std::nullopt;
  }
  if (from + distance < 0) {
    SetLastError(kErrorNegativeSeek);
    return std::nullopt;
  }
  return from + distance;
}

}  // namespace

// The blocks read ahead are dropped and the gathered writes written out
// first, so that the next read gives exactly the bytes at the new position
// and every write lands where it was made. A write that fails on the way is
// reported by the next write, flush or close. A failed move leaves the
// position where it was.
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD moveMethod) {
  const std::shared_ptr<OpenFile> open = FindOpenFile(file);
  if (!open) return FailedMove(kErrorInvalidHandle);
  // With a high half, the low one is the unsigned lower 32 bits of the distance.
  const std::int64_t distance =
      distanceHigh == nullptr
          ? distanceLow
          : static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                      static_cast<std::uint32_t>(distanceLow));
  const std::scoped_lock lock(open->io);
  open->writes.Drain(open->descriptor);
  const std::size_t unserved = open->reads.Discard();
  const off_t ahead = ::lseek(open->descriptor, 0, SEEK_CUR);
  if (ahead < 0) return FailedMove(WindowsErrorOf(errno));
  const std::int64_t current = ahead - static_cast<off_t>(unserved);
  std::optional<std::int64_t> target = MoveTarget(open->descriptor, current, distance, moveMethod);
  // Without a high half the new position must fit in 32 bits.
  if (target && distanceHigh == nullptr && *target > 0xFFFFFFFF) {
    SetLastError(kErrorInvalidParameter);
    target.reset();
  }
  const std::int64_t position = target.value_or(current);
  if (::lseek(open->descriptor, position, SEEK_SET) < 0) return FailedMove(WindowsErrorOf(errno));
  open->writes.MovedTo(static_cast<std::uint64_t>(position));
  if (!target) return kInvalidSetFilePointer;
  SetLastError(kNoError);
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
  return static_cast<DWORD>(position);
}

}  // namespace k32::linux_layer
