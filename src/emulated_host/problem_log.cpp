/*
 * Guards one list of texts with a mutex; List returns a copy, which callers read without the lock.
 */
#include "emulated_host/problem_log.h"

namespace emulated_host {

void ProblemLog::Add(std::string problem) {
  const std::lock_guard lock(mutex_);
  problems_.push_back(std::move(problem));
}

std::vector<std::string> ProblemLog::List() const {
  const std::lock_guard lock(mutex_);
  return problems_;
}

}  // namespace emulated_host
