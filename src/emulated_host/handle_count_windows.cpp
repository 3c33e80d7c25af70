#include <windows.h>

#include "emulated_host/handle_count.h"

namespace emulated_host {

std::size_t OpenHandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

}  // namespace emulated_host
