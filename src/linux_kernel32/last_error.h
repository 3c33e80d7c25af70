// The calling thread's last error, which KERNEL32 keeps for each thread: the
// routines of this layer that report one set it, GetLastError reads it.
#pragma once

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorInvalidHandle = 6;
inline constexpr DWORD kErrorNotEnoughMemory = 8;
inline constexpr DWORD kErrorGenFailure = 31;
inline constexpr DWORD kErrorSharingViolation = 32;
inline constexpr DWORD kErrorInvalidParameter = 87;
inline constexpr DWORD kErrorInvalidName = 123;
inline constexpr DWORD kErrorNegativeSeek = 131;
inline constexpr DWORD kErrorIoDevice = 1117;

void SetLastError(DWORD error);

// The Windows error code that stands for an errno value of a failed open(2),
// or of a failed call on an open descriptor.
DWORD WindowsErrorOf(int errnoValue);

}  // namespace k32::linux_layer
