// The routines that work on an open handle: reads, writes, flush, size and close.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "linux_kernel32/bool_result.h"
#include "linux_kernel32/handle_registry.h"
#include "linux_kernel32/last_error.h"
#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {
namespace {

// The file behind `handle` when the handle is open with `access`.
std::optional<OpenFile> FindWithAccess(HANDLE handle, DWORD access) {
  std::optional<OpenFile> file = FindOpenFile(handle);
  if (file && (file->sharing.access & access) == 0) return std::nullopt;
  return file;
}

}  // namespace

// Synchronous, like a handle opened without FILE_FLAG_OVERLAPPED: reads until
// `toRead` bytes are in or the file ends, which is a success with what was read.
BOOL ReadFile(HANDLE file, void *buffer, DWORD toRead, DWORD *bytesRead, Overlapped *overlapped) {
  if (bytesRead == nullptr) return kFalse;
  *bytesRead = 0;
  const std::optional<OpenFile> open = FindWithAccess(file, kGenericRead);
  if (!open || overlapped != nullptr) return kFalse;
  auto *bytes = static_cast<unsigned char *>(buffer);
  DWORD total = 0;
  while (total < toRead) {
    const ssize_t count = ::read(open->descriptor, bytes + total, toRead - total);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return kFalse;
    }
    total += static_cast<DWORD>(count);
  }
  *bytesRead = total;
  return kTrue;
}

BOOL WriteFile(HANDLE file, const void *buffer, DWORD toWrite, DWORD *bytesWritten, Overlapped *overlapped) {
  if (bytesWritten == nullptr) return kFalse;
  *bytesWritten = 0;
  const std::optional<OpenFile> open = FindWithAccess(file, kGenericWrite);
  if (!open || overlapped != nullptr) return kFalse;
  const auto *bytes = static_cast<const unsigned char *>(buffer);
  while (*bytesWritten < toWrite) {
    const ssize_t count = ::write(open->descriptor, bytes + *bytesWritten, toWrite - *bytesWritten);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return kFalse;  // a file that takes nothing more would otherwise be retried forever
    *bytesWritten += static_cast<DWORD>(count);
  }
  return kTrue;
}

// Windows refuses to flush a handle without write access; so does this layer.
BOOL FlushFileBuffers(HANDLE file) {
  const std::optional<OpenFile> open = FindWithAccess(file, kGenericWrite);
  return ToBool(open && ::fsync(open->descriptor) == 0);
}

// The handle is gone whatever close(2) reports; on Linux the descriptor is freed even after EINTR.
BOOL CloseHandle(HANDLE object) {
  const std::optional<int> descriptor = Unregister(object);
  if (!descriptor) return kFalse;
  return ToBool(::close(*descriptor) == 0 || errno == EINTR);
}

// A failure gives INVALID_FILE_SIZE with the reason in the last error; a
// success sets the last error to NO_ERROR, so that a size whose low half is
// INVALID_FILE_SIZE is told apart from a failure.
DWORD GetFileSize(HANDLE file, DWORD *sizeHigh) {
  const std::optional<OpenFile> open = FindOpenFile(file);
  struct stat status;
  const bool known = open && ::fstat(open->descriptor, &status) == 0;
  if (!known) {
    SetLastError(open ? WindowsErrorOf(errno) : kErrorInvalidHandle);
    if (sizeHigh != nullptr) *sizeHigh = 0;
    return kInvalidFileSize;
  }
  SetLastError(kNoError);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

}  // namespace k32::linux_layer
