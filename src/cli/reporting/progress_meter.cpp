/*
 * Keeps a table of the jobs under way and draws one line from it, combining exact counts of
 * finished parts with estimates for the rest. Starting and Copying enter a job, Finished removes
 * it and adds its bytes, and Redraw shows the entry with the lowest job number. One mutex guards
 * the table and totals; the streamed count is atomic, so Streamed takes no lock. Redraw holds the
 * mutex while the console takes its own, so the locks nest in that order.
 */
#include "cli/reporting/progress_meter.h"

#include <sys/stat.h>

#include <algorithm>

#include "cli/reporting/units.h"

namespace yenc_cli {

namespace {

// Of 256 byte values, 4 are escaped into 2 characters, and each line of
// `lineLength` characters ends in CR LF.
double ExpansionOfRandomData(std::int32_t lineLength) {
  const double escaped = 1.0 + 4.0 / 256.0;
  // For lines of 128 this gives 1.015625 * 1.015625, about 1.0315. The test avoids a division by
  // zero.
  return lineLength > 0 ? escaped * (1.0 + 2.0 / lineLength) : escaped;
}

std::int64_t FileSize(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

}  // namespace

ProgressMeter::ProgressMeter(Console &console, std::int32_t lineLength)
    : console_(console),
      expansion_(ExpansionOfRandomData(lineLength)),
      // Plain lines start one interval in, so that a short run shows none.
      lastDrawn_(console.ShowsProgressInPlace() ? std::chrono::steady_clock::time_point{} : start_) {}

void ProgressMeter::SetTotal(std::int64_t bytes) {
  const std::lock_guard lock(mutex_);
  totalBytes_ = bytes;
}

void ProgressMeter::Starting(std::size_t job, PartUnderWay part) {
  if (!Shown()) return;
  {
    // The lock must end before Redraw, which takes the same mutex and would otherwise deadlock.
    const std::lock_guard lock(mutex_);
    active_[job] = {std::move(part), streamed_.load(std::memory_order_relaxed)};
  }
  Redraw();
}

void ProgressMeter::Copying(std::size_t job, const std::string &file, const std::string &copy) {
  if (!Shown()) return;
  {
    const std::lock_guard lock(mutex_);
    Activity &activity = active_[job] = {};
    activity.part.file = file;
    activity.part.destination = copy;
    activity.copying = true;
  }
  Redraw();
}

void ProgressMeter::Finished(std::size_t job, std::int64_t bytes) {
  if (!Shown()) return;
  // Removing the job and adding its bytes under one lock keeps Redraw from counting a part twice
  // or missing it.
  const std::lock_guard lock(mutex_);
  active_.erase(job);
  doneBytes_ += bytes;
}

std::string ProgressMeter::CopyDetails(const Activity &copy) const {
  const std::int64_t bytes = FileSize(copy.part.destination);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - copy.start).count();
  return ": copying, " + FormatBytes(bytes) + " so far, " + FormatRate(bytes, seconds);
}

std::int64_t ProgressMeter::EstimatedBytes(const Activity &activity) const {
  const PartUnderWay &part = activity.part;
  const std::int64_t encoded = part.destination.empty()
                                   ? streamed_.load(std::memory_order_relaxed) - activity.streamedAtStart
                                   : FileSize(part.destination);
  // With an expansion of 1.0315, 10000 encoded bytes count as about 9694 source bytes. Data with
  // many escapes would overshoot, so the part's size is the ceiling.
  return std::min(part.partBytes, static_cast<std::int64_t>(static_cast<double>(encoded) / expansion_));
}

void ProgressMeter::Redraw() {
  if (!Shown()) return;
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Checked under the lock, so that of two threads arriving together only one draws.
  if (now - lastDrawn_ < console_.ProgressInterval() || active_.empty()) return;
  lastDrawn_ = now;
  // The first file on the command line among those under way is shown while it lasts, so the
  // line does not jump between files.
  const Activity &shown = active_.begin()->second;
  if (shown.copying) {
    console_.Progress(shown.part.file, CopyDetails(shown));
    return;
  }
  std::int64_t done = doneBytes_;
  // A copy adds nothing, as its bytes are not encoded yet.
  for (const auto &[job, activity] : active_) done += activity.copying ? 0 : EstimatedBytes(activity);
  const PartUnderWay &part = shown.part;
  std::string line;
  if (part.parts > 1) line += ": part " + std::to_string(part.part) + " of " + std::to_string(part.parts);
  line += (part.parts > 1 ? ", " : ": ") + FormatBytes(part.bytesBefore + EstimatedBytes(shown)) + " of " +
          FormatBytes(part.fileBytes);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  line += ", " + FormatRate(done, seconds);
  if (done > 0 && seconds > 0.0) {
    // The time left assumes the average rate so far: 250 of 1000 bytes in 5 seconds leave 750 * 5
    // / 250 = 15 seconds. An estimate beyond the total gives 0, not a negative time.
    const double left =
        static_cast<double>(std::max<std::int64_t>(totalBytes_ - done, 0)) * seconds / static_cast<double>(done);
    line += ", " + FormatDuration(left) + " left";
  }
  console_.Progress(part.file, line);
}

}  // namespace yenc_cli
