// Runs jobs 0 .. count-1 on up to `threads` threads, each thread taking the
// next job as soon as its last one ends. Returns when all are done.
#pragma once

#include <cstddef>
#include <functional>

namespace yenc_cli {

void RunJobs(std::size_t count, unsigned threads, const std::function<void(std::size_t job)> &run);

}  // namespace yenc_cli
