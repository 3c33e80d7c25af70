#include "cli/running/ordered_parts.h"

#include <utility>

namespace yenc_cli {

OrderedParts::OrderedParts(std::int64_t first, std::size_t boundBytes, std::function<void(std::string_view)> output)
    : boundBytes_(boundBytes), output_(std::move(output)), next_(first) {}

bool OrderedParts::Write(std::int64_t part, std::string_view text) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (abandoned_) return false;
    if (part == next_ && !flushing_) {
      lock.unlock();
      output_(text);
      return true;
    }
    Gathered &gathered = gathered_[part];
    if (part != next_ && gathered.text.size() + text.size() <= boundBytes_) {
      gathered.text.append(text);
      return true;
    }
    turned_.wait(lock);
  }
}

void OrderedParts::Finish(std::int64_t part) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return;
  // Not its turn yet, or its gathered text is still going out: whoever puts
  // out the part before it, or that text, moves on past it.
  if (part != next_ || flushing_) {
    gathered_[part].finished = true;
    return;
  }
  // The part's own worker wrote it through, after any text gathered before
  // its turn had gone out.
  gathered_.erase(part);
  ++next_;
  MoveOn(lock);
}

void OrderedParts::MoveOn(std::unique_lock<std::mutex> &lock) {
  for (;;) {
    const auto found = gathered_.find(next_);
    if (found != gathered_.end() && !found->second.text.empty()) {
      // Its worker waits, or writes on through once this is out.
      std::string text = std::move(found->second.text);
      found->second.text.clear();
      flushing_ = true;
      lock.unlock();
      output_(text);
      lock.lock();
      flushing_ = false;
      if (abandoned_) break;
    }
    const auto part = gathered_.find(next_);
    if (part == gathered_.end() || !part->second.finished) break;
    gathered_.erase(part);
    ++next_;
  }
  turned_.notify_all();
}

void OrderedParts::Abandon() {
  {
    const std::scoped_lock lock(mutex_);
    abandoned_ = true;
  }
  turned_.notify_all();
}

bool OrderedParts::Abandoned() const {
  const std::scoped_lock lock(mutex_);
  return abandoned_;
}

}  // namespace yenc_cli
