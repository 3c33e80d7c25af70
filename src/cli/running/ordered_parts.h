// Puts the text of numbered parts, encoded by several workers at once, out in
// the order of the parts, as one worker would.
//
// Each part's worker writes through a Writer of its own. While its part is
// not the next to go out, the Writer gathers the text itself, taking no lock;
// once the part is next, it puts out what it gathered and writes straight
// through. A part that ends before its turn hands its text to the relay, and
// its worker goes on at once: that text goes out when its turn comes, written
// by the worker whose part ended before it. A worker that has gathered its
// share waits for its turn, and one whose part ends while the text handed
// over leaves no room for it waits for room or its turn, so that memory stays
// bounded whatever the parts' sizes and number.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace yenc_cli {

class OrderedParts {
 public:
  // `first` is the number of the part that comes out first; `output` is
  // called by one worker at a time, in part order. Each worker gathers up to
  // `shareBytes`; the text handed over is held to `handedBytes`.
  OrderedParts(std::int64_t first, std::size_t shareBytes, std::size_t handedBytes,
               std::function<void(std::string_view)> output);

  class Writer {
   public:
    // `expectedBytes`, the size its text will likely have, saves the
    // gathered text's growing by steps.
    Writer(OrderedParts &relay, std::int64_t part, std::size_t expectedBytes = 0);
    // False once the relay has been abandoned: the text is dropped, and the
    // caller should stop.
    bool Write(std::string_view text);
    // The part has all its text.
    void Finish();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

   private:
    // Takes the turn if it has come: puts out what was gathered.
    bool TakeTurnIfNext();

    OrderedParts &relay_;
    const std::int64_t part_;
    std::string gathered_;
    bool turn_ = false;
  };

  // Stops the relay: waiting workers return, and nothing more goes out.
  void Abandon();
  bool Abandoned() const { return abandoned_.load(std::memory_order_acquire); }

 private:
  // Called with mutex_ held by the worker that ended part next_: puts out the
  // parts after it that ended before their turn, in order.
  void MoveOn(std::unique_lock<std::mutex> &lock);
  void WaitForTurn(std::int64_t part);
  // Texts whose room is kept for the next parts, so that each part's text is
  // not gathered into fresh memory. Called with mutex_ held.
  std::string TakeSpare();
  void KeepSpare(std::string text);

  const std::size_t shareBytes_;
  const std::size_t handedBytes_;
  const std::function<void(std::string_view)> output_;
  std::atomic<std::int64_t> next_;
  std::atomic<bool> abandoned_{false};
  std::mutex mutex_;
  std::condition_variable turned_;
  std::map<std::int64_t, std::string> handed_;  // parts that ended before their turn
  std::size_t handedBytesNow_ = 0;
  std::vector<std::string> spare_;
};

}  // namespace yenc_cli
