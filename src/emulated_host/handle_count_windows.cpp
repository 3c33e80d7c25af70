#include <windows.h>

#include <cstdint>

#include "emulated_host/handle_count.h"

namespace emulated_host {

namespace {

// Handle values are multiples of 4; a process that a test drives holds far
// fewer than this many.
constexpr std::uintptr_t kHighestHandleProbed = 1u << 16;

}  // namespace

// Counts the handle values that name an open object. GetProcessHandleCount
// would do, but Wine answers it with 0 whatever is open.
std::size_t OpenHandleCount() {
  std::size_t count = 0;
  for (std::uintptr_t value = 4; value <= kHighestHandleProbed; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace emulated_host
