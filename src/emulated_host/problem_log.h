// The violations of the host's rules seen so far, each in words. Shared by
// every part of the host and safe to add to from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace emulated_host {

class ProblemLog {
 public:
  void Add(std::string problem);
  std::vector<std::string> List() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> problems_;
};

}  // namespace emulated_host
