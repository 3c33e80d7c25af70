/*
 * Puts read, write and fsync of its own in front of the kernel's, all steered by one plan shared
 * by the whole process. ArmedFault fills the plan and sets `armed`; Allowance then decides how far
 * a call may go, Transfer makes it, and Passed adds the bytes moved for the next decision. With a
 * single plan only one fault can be armed at a time.
 */
#include "linux_kernel32/system_call_faults.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

namespace k32::linux_layer::testing {
namespace {

// `passed` climbs towards `fault.after`, `failuresLeft` runs down to zero, and `failed` counts the
// failures for ArmedFault::Failed.
struct Plan {
  std::mutex mutex;
  std::string path;  // as /proc/self/fd names the file of a descriptor
  SystemCallFault fault{};
  std::uint64_t passed = 0;
  int failuresLeft = 0;
  int failed = 0;
};

// Tested before the mutex, so calls take no lock while nothing is armed.
std::atomic<bool> armed{false};

Plan &ThePlan() {
  static Plan plan;
  return plan;
}

// Reads the link with readlink, not read, so it does not come back into this file while the mutex
// is held. A descriptor that cannot be resolved counts as another file.
bool OnTarget(const Plan &plan, int descriptor) {
  std::error_code error;
  const std::filesystem::path opened =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
  return !error && opened == plan.path;
}

// A read or write of `size` bytes: the count it may move, or -1 when it is to fail.
long long Allowance(SystemCall call, int descriptor, std::size_t size) {
  if (!armed.load()) return static_cast<long long>(size);
  Plan &plan = ThePlan();
  const std::scoped_lock lock(plan.mutex);
  if (plan.fault.call != call || !OnTarget(plan, descriptor)) return static_cast<long long>(size);
  // With `after` at 100'000, a write of 262'144 bytes is cut to 100'000, the next one fails, and
  // after the last planned failure calls pass whole.
  if (plan.passed < plan.fault.after) {
    return static_cast<long long>(std::min<std::uint64_t>(size, plan.fault.after - plan.passed));
  }
  if (plan.failuresLeft == 0) return static_cast<long long>(size);
  --plan.failuresLeft;
  ++plan.failed;
  return -1;
}

void Passed(SystemCall call, int descriptor, long result) {
  // Errors and end of file return here, which also leaves errno as the system call set it.
  if (!armed.load() || result <= 0) return;
  Plan &plan = ThePlan();
  const std::scoped_lock lock(plan.mutex);
  if (plan.fault.call == call && OnTarget(plan, descriptor)) plan.passed += static_cast<std::uint64_t>(result);
}

template <typename Buffer>
ssize_t Transfer(SystemCall call, long number, int descriptor, Buffer buffer, std::size_t size) {
  const long long allowed = Allowance(call, descriptor, size);
  if (allowed < 0) {
    errno = ThePlan().fault.error;
    return -1;
  }
  // Goes through syscall because calling read or write would end up here again.
  const long result = ::syscall(number, descriptor, buffer, static_cast<std::size_t>(allowed));
  Passed(call, descriptor, result);
  return result;
}

}  // namespace

ArmedFault::ArmedFault(const std::filesystem::path &path, SystemCallFault fault) {
  Plan &plan = ThePlan();
  const std::scoped_lock lock(plan.mutex);
  // The plan needs a resolved path to match the kernel's link text; weakly_canonical also takes a
  // file that does not exist yet.
  plan.path = std::filesystem::weakly_canonical(path).string();
  plan.fault = fault;
  plan.passed = 0;
  plan.failuresLeft = fault.failures;
  plan.failed = 0;
  // Set last, once the plan is complete.
  armed.store(true);
}

ArmedFault::~ArmedFault() { armed.store(false); }

int ArmedFault::Failed() const {
  Plan &plan = ThePlan();
  const std::scoped_lock lock(plan.mutex);
  return plan.failed;
}

}  // namespace k32::linux_layer::testing

using k32::linux_layer::testing::SystemCall;

extern "C" ssize_t read(int descriptor, void *buffer, size_t size) {
  return k32::linux_layer::testing::Transfer(SystemCall::kRead, SYS_read, descriptor, buffer, size);
}

extern "C" ssize_t write(int descriptor, const void *buffer, size_t size) {
  return k32::linux_layer::testing::Transfer(SystemCall::kWrite, SYS_write, descriptor, buffer, size);
}

extern "C" int fsync(int descriptor) {
  // An fsync moves no bytes, so only the sign of the allowance matters.
  if (k32::linux_layer::testing::Allowance(SystemCall::kFsync, descriptor, 0) < 0) {
    errno = k32::linux_layer::testing::ThePlan().fault.error;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, descriptor));
}
