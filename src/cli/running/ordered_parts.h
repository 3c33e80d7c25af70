// Puts the text of numbered parts, encoded by several workers at once, out in
// the order of the parts, as one worker would.
//
// The worker of the part that is next writes straight through. The others
// gather their text, each up to a bound, and wait once it is full until their
// part comes next, so that memory stays bounded whatever the parts' sizes. A
// part that was gathered whole lets its worker go on at once: its text goes
// out when its turn comes, written by the worker whose part ended before it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace yenc_cli {

class OrderedParts {
 public:
  // `first` is the number of the part that comes out first; `output` is
  // called by one worker at a time, in part order.
  OrderedParts(std::int64_t first, std::size_t boundBytes, std::function<void(std::string_view)> output);

  // Part `part`'s next text. False once the relay has been abandoned: the
  // text is dropped and the caller should stop.
  bool Write(std::int64_t part, std::string_view text);
  // Part `part` has all its text.
  void Finish(std::int64_t part);
  // Stops the relay: waiting workers return, and nothing more goes out.
  void Abandon();
  bool Abandoned() const;

 private:
  struct Gathered {
    std::string text;
    bool finished = false;
  };

  // Called with mutex_ held by the worker that ended part next_: puts out the
  // parts after it that are gathered, as far as one is finished.
  void MoveOn(std::unique_lock<std::mutex> &lock);

  const std::size_t boundBytes_;
  const std::function<void(std::string_view)> output_;
  mutable std::mutex mutex_;
  std::condition_variable turned_;
  std::int64_t next_;
  bool flushing_ = false;  // a worker is putting out gathered text of part next_
  bool abandoned_ = false;
  std::map<std::int64_t, Gathered> gathered_;
};

}  // namespace yenc_cli
