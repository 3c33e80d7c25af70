// The encoder objects that a run may have at work at once (-j), shared
// between its files: each file under way has one, and a file in parts takes
// whatever the others leave spare for its other parts, giving them back when
// it is done.
#pragma once

#include <atomic>

namespace yenc_cli {

class WorkerShare {
 public:
  WorkerShare(unsigned jobs, unsigned spare) : jobs_(jobs), spare_(spare) {}

  // All the run may have at once.
  unsigned Jobs() const { return jobs_; }

  // Up to `wanted` more workers: as many as are spare now.
  unsigned Take(unsigned wanted) {
    unsigned spare = spare_.load();
    unsigned taken = 0;
    do {
      taken = spare < wanted ? spare : wanted;
    } while (taken > 0 && !spare_.compare_exchange_weak(spare, spare - taken));
    return taken;
  }

  void Give(unsigned count) { spare_ += count; }

 private:
  const unsigned jobs_;
  std::atomic<unsigned> spare_;
};

}  // namespace yenc_cli
