#include "cli/running/summary.h"

#include "cli/reporting/units.h"

namespace yenc_cli {

namespace {

std::string Counted(std::int64_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void Totals::Add(const FileOutcome &outcome) {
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
                     Counted(totals.parts, "part", "parts") + ": " + FormatBytes(totals.bytesIn) + " in, " +
                     FormatBytes(totals.bytesOut) + " out, " + FormatDuration(seconds) + ", " +
                     FormatRate(totals.bytesIn, seconds);
  if (totals.failed > 0) line += "; " + Counted(static_cast<std::int64_t>(totals.failed), "file", "files") + " failed";
  return line;
}

}  // namespace yenc_cli
