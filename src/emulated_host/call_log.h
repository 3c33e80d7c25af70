// What the plugin asked of the host: every name asked of the resolver, every
// declaration asked of REALLoadGlobalMethod, and, while tracing is on, every
// other host call in order. Also the entry points and global methods the host
// withholds, so that a plugin's paths for a missing routine can be run.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace emulated_host {

class CallLog {
 public:
  // An entry-point name or a global method's declaration.
  void Withhold(std::string_view name);
  void Offer(std::string_view name);
  bool IsWithheld(std::string_view name) const;

  void LogLookUp(std::string_view name);
  void LogMethodLoad(std::string_view declaration);
  std::vector<std::string> LookUps() const;
  std::vector<std::string> MethodLoads() const;

  void SetTracing(bool on) { tracing_.store(on); }
  // Adds the call that `describe` names, built only while tracing is on.
  template <typename Describe>
  void Trace(Describe describe) {
    if (tracing_.load(std::memory_order_relaxed)) AddTrace(describe());
  }
  std::vector<std::string> TraceLines() const;
  void ClearTrace();

 private:
  void AddTrace(std::string call);

  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> withheld_;
  std::vector<std::string> lookUps_;
  std::vector<std::string> methodLoads_;
  std::atomic<bool> tracing_{false};
  std::vector<std::string> trace_;
};

}  // namespace emulated_host
