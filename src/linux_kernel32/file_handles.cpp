// The routines that work on an open handle: reads, writes, flush, size, end and close.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>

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

DWORD FailedSeek(DWORD error) {
  SetLastError(error);
  return kInvalidSetFilePointer;
}

BOOL Failed(DWORD error) {
  SetLastError(error);
  return kFalse;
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
  const Transfer written = open->writes.Write(open->descriptor, static_cast<const unsigned char *>(buffer), toWrite);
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
  // No read ahead nor write behind may reach the descriptor, or whatever file takes its number, after the close.
  open->reads.Stop();
  const bool drained = open->writes.Close(open->descriptor);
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

// A handle's reads and writes go on from the new position: what it gathered
// is written out first, what it read ahead is forgotten. Without a high half
// the distance is the signed low half, and a position beyond 4 GiB - 2 fails,
// as its low half could not be told from the failure value.
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD moveMethod) {
  const std::shared_ptr<OpenFile> open = FindOpenFile(file);
  if (!open) return FailedSeek(kErrorInvalidHandle);
  const std::int64_t distance =
      distanceHigh == nullptr
          ? distanceLow
          : static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32 |
                                      static_cast<std::uint32_t>(distanceLow));
  const bool writes = (open->sharing.access & kGenericWrite) != 0;
  const std::scoped_lock lock(open->io);
  std::int64_t base = 0;
  switch (moveMethod) {
    case kFileBegin: break;
    case kFileCurrent: base = static_cast<std::int64_t>(writes ? open->writes.End() : open->reads.Position()); break;
    case kFileEnd: {
      struct stat status;
      if (::fstat(open->descriptor, &status) != 0) return FailedSeek(WindowsErrorOf(errno));
      base = std::max<std::int64_t>(status.st_size, static_cast<std::int64_t>(open->writes.End()));
      break;
    }
    default: return FailedSeek(kErrorInvalidParameter);
  }
  const std::int64_t target = base + distance;
  if (target < 0) return FailedSeek(kErrorNegativeSeek);
  if (distanceHigh == nullptr && target >= static_cast<std::int64_t>(kInvalidSetFilePointer)) {
    return FailedSeek(kErrorInvalidParameter);
  }
  if (writes && !open->writes.Drain(open->descriptor)) return FailedSeek(kErrorIoDevice);
  // The thread reading ahead ends first: a read(2) of it still under way
  // would move the descriptor on from the new position.
  open->reads.Stop();
  if (::lseek(open->descriptor, static_cast<off_t>(target), SEEK_SET) < 0) return FailedSeek(WindowsErrorOf(errno));
  const auto position = static_cast<std::uint64_t>(target);
  open->writes.MovedTo(position);
  open->reads.Restart(position);
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  SetLastError(kNoError);
  return static_cast<DWORD>(position);
}

// Windows refuses a handle without write access. The bytes the handle
// gathered are written out first, so the file ends at the position the
// caller counts, which stays; a file shorter than that grows with zeros.
BOOL SetEndOfFile(HANDLE file) {
  const std::shared_ptr<OpenFile> open = FindOpenFile(file);
  if (!open) return Failed(kErrorInvalidHandle);
  if ((open->sharing.access & kGenericWrite) == 0) return Failed(kErrorAccessDenied);
  const std::scoped_lock lock(open->io);
  if (!open->writes.Drain(open->descriptor)) return Failed(kErrorIoDevice);
  const off_t position = ::lseek(open->descriptor, 0, SEEK_CUR);
  if (position < 0) return Failed(WindowsErrorOf(errno));
  int result;
  do {
    result = ::ftruncate(open->descriptor, position);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Failed(WindowsErrorOf(errno));
  return kTrue;
}

}  // namespace k32::linux_layer
