/*
 * Keeps a separate error code for each thread and maps errno values to Windows codes;
 * WindowsErrorOf only translates, so its callers store the result themselves.
 */
#include "linux_kernel32/last_error.h"

#include <cerrno>

#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {

namespace {

thread_local DWORD lastError = kNoError;

}  // namespace

void SetLastError(DWORD error) { lastError = error; }

DWORD GetLastError() { return lastError; }

DWORD WindowsErrorOf(int errnoValue) {
  switch (errnoValue) {
    case EEXIST: return kErrorFileExists;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EIO: return kErrorIoDevice;
    // Any other errno, such as EMFILE or ENOSPC, becomes 31 here.
    default: return kErrorGenFailure;
  }
}

}  // namespace k32::linux_layer
