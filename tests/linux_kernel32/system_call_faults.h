// Faults of the system below the Linux layer. This test support defines
// read(2), write(2) and fsync(2) for the program it is linked into, as an
// LD_PRELOAD would, so the layer's own calls meet them: each passes straight
// to the kernel unless a fault is armed for the file it works on.
#pragma once

#include <cstdint>
#include <filesystem>

namespace k32::linux_layer::testing {

enum class SystemCall { kRead, kWrite, kFsync };

struct SystemCallFault {
  SystemCall call;
  // Bytes the call moves on the file before the fault: the call that would
  // move more comes up short at that point, and the calls after it fail.
  // Ignored for fsync, whose first call fails.
  std::uint64_t after = 0;
  int error = 5;     // EIO
  int failures = 1;  // calls that fail before the file works again
};

// Arms `fault` while it lives for the file at `path`, which need not exist yet.
class ArmedFault {
 public:
  ArmedFault(const std::filesystem::path &path, SystemCallFault fault);
  ~ArmedFault();
  ArmedFault(const ArmedFault &) = delete;
  ArmedFault &operator=(const ArmedFault &) = delete;

  // The calls that failed so far.
  int Failed() const;
};

}  // namespace k32::linux_layer::testing
