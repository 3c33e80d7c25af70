// Replaces entries of the KERNEL32 seam for one test and puts the table back
// afterwards. The fakes are plain routines, so what they need lives in
// `FaultPlan`, one per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel32/kernel32.h"

namespace yenc::test {

class SeamOverride {
 public:
  SeamOverride() : saved_(k32::kernel32) {}
  ~SeamOverride() { k32::kernel32 = saved_; }
  SeamOverride(const SeamOverride &) = delete;
  SeamOverride &operator=(const SeamOverride &) = delete;

 private:
  k32::Routines saved_;
};

// Records the size of every read request and can make one of them fail or
// come up short. Install with RecordReads().
struct ReadPlan {
  std::vector<std::uint32_t> requests;
  std::size_t fail_at = SIZE_MAX;  // this read (0-based) fails
};

ReadPlan &Reads();
// Within a SeamOverride; called again, it starts a fresh plan.
void RecordReads();

}  // namespace yenc::test
