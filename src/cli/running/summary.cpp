/*
 * Adds up the outcomes of a run's files and words the closing line and the line for each file.
 * Totals::Add sorts each outcome into one of three counts, and the line builders share
 * PartsAndSizes, so that sizes, time and rate read alike everywhere.
 */
#include "cli/running/summary.h"

#include "cli/reporting/units.h"

namespace yenc_cli {

namespace {

// Only a count of exactly 1 takes the singular: "1 part", but "0 parts".
std::string Counted(std::int64_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "13 parts: 12.7 KiB in, 13.1 KiB out, 0.01 s, 1.2 MiB/s", with `separator` after the parts.
std::string PartsAndSizes(std::int64_t parts, const char *separator, std::int64_t bytesIn, std::int64_t bytesOut,
                          double seconds) {
  // The rate is reckoned from the bytes read, not from those written.
  return Counted(parts, "part", "parts") + separator + FormatBytes(bytesIn) + " in, " + FormatBytes(bytesOut) +
         " out, " + FormatDuration(seconds) + ", " + FormatRate(bytesIn, seconds);
}

}  // namespace

// A failed clean-up is noted before the early returns, so it counts for skipped and failed files
// too, and once set it stays. Parts and bytes are added for encoded files only, which keeps a
// failed file's bytes out of the rate.
void Totals::Add(const FileOutcome &outcome) {
  cleanUpFailed = cleanUpFailed || outcome.cleanUpFailed;
  if (outcome.skipped) {
    ++skipped;
    return;
  }
  if (!outcome.encoded) {
    ++failed;
    return;
  }
  ++encoded;
  parts += outcome.parts;
  bytesIn += outcome.bytesIn;
  bytesOut += outcome.bytesOut;
}

std::string SummaryLine(const Totals &totals, double seconds) {
  std::string line = "encoded " + Counted(static_cast<std::int64_t>(totals.encoded), "file", "files") + ", " +
                     PartsAndSizes(totals.parts, ": ", totals.bytesIn, totals.bytesOut, seconds);
  if (totals.skipped > 0) {
    line += "; " + Counted(static_cast<std::int64_t>(totals.skipped), "file", "files") + " skipped";
  }
  if (totals.failed > 0) line += "; " + Counted(static_cast<std::int64_t>(totals.failed), "file", "files") + " failed";
  return line;
}

std::string DecodingSummaryLine(const Totals &totals, double seconds, bool tested) {
  std::string line = std::string(tested ? "tested " : "decoded ") +
                     Counted(static_cast<std::int64_t>(totals.encoded), "file", "files") + ", " +
                     PartsAndSizes(totals.parts, ": ", totals.bytesIn, totals.bytesOut, seconds);
  if (totals.failed > 0) line += "; " + Counted(static_cast<std::int64_t>(totals.failed), "set", "sets") + " failed";
  return line;
}

std::string FileLine(const std::string &file, const FileOutcome &outcome) {
  return file + ": " + PartsAndSizes(outcome.parts, ", ", outcome.bytesIn, outcome.bytesOut, outcome.seconds);
}

}  // namespace yenc_cli
