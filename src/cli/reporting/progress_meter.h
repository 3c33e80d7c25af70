// The progress line: the file and part being encoded, how much of that file
// is done, the throughput since the start and the time left for all files;
// or, while a source is spooled, how much of it is copied.
// Fed from every worker thread; drawn when a part starts and about ten times
// a second by the signal watch, at most once per the console's interval either way.
//
// While a part is under way its source bytes are estimated from its encoded
// text so far, the growing destination file or the bytes sent to standard
// output, at the size ratio of random data; the summary counts exactly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "cli/reporting/console.h"

namespace yenc_cli {

struct PartUnderWay {
  std::string file;       // as messages name it
  std::int64_t part = 1;  // a whole file is part 1 of 1
  std::int64_t parts = 1;
  std::int64_t fileBytes = 0;    // source bytes of the whole file
  std::int64_t bytesBefore = 0;  // source bytes of its parts before this one
  std::int64_t partBytes = 0;    // source bytes of this part
  std::string destination;       // where its text grows; empty for standard output
};

class ProgressMeter {
 public:
  ProgressMeter(Console &console, std::int32_t lineLength);

  // The source bytes of all files, once they are known.
  void SetTotal(std::int64_t bytes);

  bool Shown() const { return console_.ShowsProgress(); }

  // Job `job` (one per worker thread at a time) begins a part.
  void Starting(std::size_t job, PartUnderWay part);
  // Job `job` copies `file` into `copy`, the spooled copy that it will encode.
  void Copying(std::size_t job, const std::string &file, const std::string &copy);
  // More encoded bytes went to standard output.
  void Streamed(std::int64_t bytes) { streamed_.fetch_add(bytes, std::memory_order_relaxed); }
  // The job's part or copy is done, or given up: `bytes` source bytes count as encoded.
  void Finished(std::size_t job, std::int64_t bytes);

  // Draws the line unless it was drawn less than an interval ago.
  void Redraw();

 private:
  struct Activity {
    PartUnderWay part;
    std::int64_t streamedAtStart = 0;
    bool copying = false;  // part.destination is a copy of the source, of unknown size
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  };

  // What follows the name while a source is copied.
  std::string CopyDetails(const Activity &copy) const;

  std::int64_t EstimatedBytes(const Activity &activity) const;

  Console &console_;
  const double expansion_;  // encoded bytes per source byte of random data
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> streamed_{0};
  std::mutex mutex_;
  std::map<std::size_t, Activity> active_;
  std::int64_t totalBytes_ = 0;
  std::int64_t doneBytes_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace yenc_cli
