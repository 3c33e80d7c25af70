/*
 * Puts a recording routine in the seam's ReadFile entry; it logs each request, then fails the
 * chosen one or forwards it.
 */
#include "support/seam_override.h"

namespace yenc::test {

namespace {

ReadPlan plan;
k32::Routines real;

k32::BOOL K32_CALL RecordingRead(k32::HANDLE file, void *buffer, k32::DWORD toRead, k32::DWORD *read,
                                 k32::Overlapped *overlapped) {
  const std::size_t index = plan.requests.size();
  plan.requests.push_back(toRead);
  if (index == plan.fail_at) {
    *read = 0;
    return 0;
  }
  return real.ReadFile(file, buffer, toRead, read, overlapped);
}

}  // namespace

ReadPlan &Reads() { return plan; }

void RecordReads() {
  plan = ReadPlan{};
  // Saving the table again would make `real.ReadFile` this fake, which would then call itself
  // without end.
  if (k32::kernel32.ReadFile == RecordingRead) return;
  real = k32::kernel32;
  k32::kernel32.ReadFile = RecordingRead;
}

}  // namespace yenc::test
