/*
 * Shares numbered jobs among threads through one atomic counter, or runs them on the caller's own
 * thread when one is enough.
 */
#include "cli/running/job_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace yenc_cli {

void RunJobs(std::size_t count, unsigned threads, const std::function<void(std::size_t job)> &run) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t job = next++; job < count; job = next++) run(job);
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count);
  if (helpers <= 1) {
    work();
    return;
  }
  // The threads join when pool is destroyed, before next and work go, so their references hold
  // until the last job ends.
  std::vector<std::jthread> pool;
  pool.reserve(helpers);
  for (std::size_t thread = 0; thread < helpers; ++thread) pool.emplace_back(work);
}

}  // namespace yenc_cli
