#include "cli/running/ordered_parts.h"

#include <algorithm>
#include <utility>

namespace yenc_cli {

OrderedParts::OrderedParts(std::int64_t first, std::size_t shareBytes, std::size_t handedBytes,
                           std::function<void(std::string_view)> output)
    : shareBytes_(shareBytes), handedBytes_(handedBytes), output_(std::move(output)), next_(first) {}

namespace {

// As many as the workers of a run on most machines need at once.
constexpr std::size_t kSpareTexts = 8;

}  // namespace

OrderedParts::Writer::Writer(OrderedParts &relay, std::int64_t part, std::size_t expectedBytes)
    : relay_(relay), part_(part) {
  if (relay_.next_.load(std::memory_order_acquire) == part_) return;
  {
    const std::scoped_lock lock(relay_.mutex_);
    gathered_ = relay_.TakeSpare();
  }
  gathered_.reserve(std::min(expectedBytes, relay_.shareBytes_));
}

OrderedParts::Writer::~Writer() {
  if (gathered_.capacity() == 0) return;
  const std::scoped_lock lock(relay_.mutex_);
  relay_.KeepSpare(std::move(gathered_));
}

std::string OrderedParts::TakeSpare() {
  if (spare_.empty()) return {};
  std::string text = std::move(spare_.back());
  spare_.pop_back();
  return text;
}

void OrderedParts::KeepSpare(std::string text) {
  if (spare_.size() >= kSpareTexts || text.capacity() > 2 * shareBytes_) return;
  text.clear();
  spare_.push_back(std::move(text));
}

bool OrderedParts::Writer::TakeTurnIfNext() {
  if (!turn_ && relay_.next_.load(std::memory_order_acquire) == part_) {
    turn_ = true;
    if (!gathered_.empty()) relay_.output_(gathered_);
    gathered_.clear();
  }
  return turn_;
}

bool OrderedParts::Writer::Write(std::string_view text) {
  if (relay_.Abandoned()) return false;
  if (!TakeTurnIfNext()) {
    if (gathered_.size() + text.size() <= relay_.shareBytes_) {
      gathered_.append(text);
      return true;
    }
    relay_.WaitForTurn(part_);
    if (relay_.Abandoned() || !TakeTurnIfNext()) return false;
  }
  relay_.output_(text);
  return true;
}

void OrderedParts::Writer::Finish() {
  std::unique_lock lock(relay_.mutex_);
  // A part that ends before its turn is handed over once the texts handed
  // over leave room for it; meanwhile the parts before it go out, and its
  // turn may come first.
  relay_.turned_.wait(lock, [this] {
    return relay_.Abandoned() || relay_.next_.load(std::memory_order_relaxed) == part_ ||
           relay_.handedBytesNow_ + gathered_.size() <= relay_.handedBytes_;
  });
  if (relay_.Abandoned()) return;
  if (relay_.next_.load(std::memory_order_relaxed) != part_) {
    relay_.handedBytesNow_ += gathered_.size();
    relay_.handed_.emplace(part_, std::move(gathered_));
    return;
  }
  // Its turn came: only this worker may put text out until it moves on.
  if (!turn_) {
    lock.unlock();
    TakeTurnIfNext();
    lock.lock();
  }
  relay_.next_.store(part_ + 1, std::memory_order_release);
  relay_.MoveOn(lock);
}

void OrderedParts::MoveOn(std::unique_lock<std::mutex> &lock) {
  for (;;) {
    const auto found = handed_.find(next_.load(std::memory_order_relaxed));
    if (found == handed_.end()) break;
    std::string text = std::move(found->second);
    handed_.erase(found);
    // The part has no worker any more: its text goes out from here, and no
    // other worker writes while next_ stands at it.
    lock.unlock();
    if (!text.empty()) output_(text);
    lock.lock();
    handedBytesNow_ -= text.size();
    KeepSpare(std::move(text));
    if (Abandoned()) break;
    next_.store(next_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    turned_.notify_all();  // room was made
  }
  turned_.notify_all();
}

void OrderedParts::WaitForTurn(std::int64_t part) {
  std::unique_lock lock(mutex_);
  turned_.wait(lock, [&] { return Abandoned() || next_.load(std::memory_order_relaxed) == part; });
}

void OrderedParts::Abandon() {
  {
    const std::scoped_lock lock(mutex_);
    abandoned_.store(true, std::memory_order_release);
  }
  turned_.notify_all();
}

}  // namespace yenc_cli
