/*
 * Keeps the set of withheld names and the separate lists of look-ups, method loads and trace
 * lines, all guarded by one mutex that every method here holds for its whole body. The getters
 * return copies, so a caller can walk a list while other threads go on adding to it.
 */
#include "emulated_host/call_log.h"

namespace emulated_host {

void CallLog::Withhold(std::string_view name) {
  const std::lock_guard lock(mutex_);
  withheld_.emplace(name);
}

void CallLog::Offer(std::string_view name) {
  const std::lock_guard lock(mutex_);
  const auto found = withheld_.find(name);
  // Offering a name that was never withheld changes nothing. A name withheld twice is stored once,
  // so one Offer serves it again.
  if (found != withheld_.end()) withheld_.erase(found);
}

bool CallLog::IsWithheld(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  return withheld_.contains(name);
}

void CallLog::LogLookUp(std::string_view name) {
  const std::lock_guard lock(mutex_);
  lookUps_.emplace_back(name);
}

void CallLog::LogMethodLoad(std::string_view declaration) {
  const std::lock_guard lock(mutex_);
  methodLoads_.emplace_back(declaration);
}

std::vector<std::string> CallLog::LookUps() const {
  const std::lock_guard lock(mutex_);
  return lookUps_;
}

std::vector<std::string> CallLog::MethodLoads() const {
  const std::lock_guard lock(mutex_);
  return methodLoads_;
}

void CallLog::AddTrace(std::string call) {
  const std::lock_guard lock(mutex_);
  trace_.push_back(std::move(call));
}

std::vector<std::string> CallLog::TraceLines() const {
  const std::lock_guard lock(mutex_);
  return trace_;
}

void CallLog::ClearTrace() {
  const std::lock_guard lock(mutex_);
  trace_.clear();
}

}  // namespace emulated_host
