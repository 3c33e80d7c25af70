// The line that ends a run: files, parts, bytes in and out, time taken; and
// the line of -v for each file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/running/encoding_context.h"

namespace yenc_cli {

struct Totals {
  std::size_t encoded = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::int64_t parts = 0;
  std::int64_t bytesIn = 0;
  std::int64_t bytesOut = 0;
  bool cleanUpFailed = false;

  void Add(const FileOutcome &outcome);
};

// E.g. "encoded 2 files, 13 parts: 12.7 KiB in, 13.1 KiB out, 0.01 s, 1.2 MiB/s; 1 file failed".
std::string SummaryLine(const Totals &totals, double seconds);

// Of -d and -t, each set counted as a file: e.g. "decoded 2 files, 13 parts:
// 13.1 KiB in, 12.7 KiB out, 0.01 s, 1.2 MiB/s; 1 set failed".
std::string DecodingSummaryLine(const Totals &totals, double seconds, bool tested);

// E.g. "a.bin: 10 parts, 9.8 KiB in, 10.1 KiB out, 0.01 s, 980.0 KiB/s".
std::string FileLine(const std::string &file, const FileOutcome &outcome);

}  // namespace yenc_cli
