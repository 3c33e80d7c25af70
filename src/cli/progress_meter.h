// The progress line: the file and part being encoded, the bytes of all files
// done so far, and the throughput since the start. Fed from every worker
// thread; drawn at most ten times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "cli/console.h"

namespace yenc_cli {

class ProgressMeter {
 public:
  ProgressMeter(Console &console, std::int64_t totalBytes);

  // Part `part` of `parts` of `file` is being encoded; a whole file is part 1 of 1.
  void Starting(const std::string &file, std::int64_t part, std::int64_t parts);

  // `bytes` more source bytes are encoded.
  void Advanced(std::int64_t bytes);

 private:
  void Draw();

  Console &console_;
  const std::int64_t totalBytes_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::string file_;
  std::int64_t part_ = 0;
  std::int64_t parts_ = 0;
  std::int64_t doneBytes_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace yenc_cli
