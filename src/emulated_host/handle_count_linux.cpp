#include <filesystem>

#include "emulated_host/handle_count.h"

namespace emulated_host {

// The listing's own descriptor is counted too, the same every time.
std::size_t OpenHandleCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace emulated_host
