#include <windows.h>

#include <cstdint>

#include "emulated_host/handle_count.h"

namespace emulated_host {

namespace {

// Handle values are multiples of 4, and the system gives the lowest free one,
// so the handles of a test process lie far below this. Each probe is a call
// to the Wine server: the range is kept small.
constexpr std::uintptr_t kHighestHandleProbed = 1u << 12;

}  // namespace

// Counts the handle values that name an open disk file. GetProcessHandleCount
// would count every handle, but Wine answers it with 0, and the system makes
// handles of other kinds (events, threads) for itself whenever it likes.
std::size_t OpenHandleCount() {
  std::size_t count = 0;
  for (std::uintptr_t value = 4; value <= kHighestHandleProbed; value += 4) {
    const auto handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (GetHandleInformation(handle, &flags) && GetFileType(handle) == FILE_TYPE_DISK) ++count;
  }
  return count;
}

}  // namespace emulated_host
