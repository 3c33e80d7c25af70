/*
 * Gathers progress from several threads under one mutex and redraws a single line from it. Both
 * public calls update the shared state, then leave it to Draw whether to print.
 */
#include "cli/progress_meter.h"

#include "cli/units.h"

namespace yenc_cli {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

ProgressMeter::ProgressMeter(Console &console, std::int64_t totalBytes) : console_(console), totalBytes_(totalBytes) {}

void ProgressMeter::Starting(const std::string &file, std::int64_t part, std::int64_t parts) {
  // Checked before the lock, so threads do not wait on each other when no progress is shown.
  if (!console_.ShowsProgress()) return;
  const std::lock_guard lock(mutex_);
  file_ = file;
  part_ = part;
  parts_ = parts;
  Draw();
}

void ProgressMeter::Advanced(std::int64_t bytes) {
  if (!console_.ShowsProgress()) return;
  const std::lock_guard lock(mutex_);
  doneBytes_ += bytes;
  Draw();
}

// Reads and writes the shared fields, so the caller must hold mutex_.
void ProgressMeter::Draw() {
  const auto now = std::chrono::steady_clock::now();
  // A skipped update stays in the fields for the next draw: 60 ms after a draw nothing is printed,
  // at 100 ms it is.
  if (now - lastDrawn_ < kRedrawInterval) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = file_;
  if (parts_ > 1) line += ": part " + std::to_string(part_) + " of " + std::to_string(parts_);
  line += ", " + FormatBytes(doneBytes_) + " of " + FormatBytes(totalBytes_) + ", " + FormatRate(doneBytes_, seconds);
  console_.Progress(line);
}

}  // namespace yenc_cli
