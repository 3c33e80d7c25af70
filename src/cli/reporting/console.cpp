#include "cli/reporting/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/reporting/progress_fit.h"

namespace yenc_cli {

namespace {

// A little under the signal watch's tick, so that every tick draws.
constexpr std::chrono::milliseconds kRedrawInterval{90};
// Lines in a log come seldom enough to be read.
constexpr std::chrono::milliseconds kPlainLineInterval{5000};

// A progress line longer than the terminal would wrap and could no longer be
// rewritten in place.
std::size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1u;
  return 79;
}

}  // namespace

std::chrono::milliseconds Console::ProgressInterval() const {
  return progress_ == ProgressStyle::kPlainLines ? kPlainLineInterval : kRedrawInterval;
}

void Console::Message(std::string_view text) {
  const std::lock_guard lock(mutex_);
  ClearProgressLocked();
  std::fprintf(stderr, "yenc: %.*s\n", static_cast<int>(text.size()), text.data());
}

void Console::Warning(std::string_view subject, std::string_view text) {
  if (!warnings_) return;
  Message((subject.empty() ? std::string() : std::string(subject) + ": ") + "warning: " + std::string(text));
}

void Console::Progress(std::string_view name, std::string_view details) {
  if (progress_ == ProgressStyle::kNone) return;
  const std::lock_guard lock(mutex_);
  if (progress_ == ProgressStyle::kPlainLines) {
    std::fprintf(stderr, "yenc: %.*s%.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(details.size()), details.data());
    return;
  }
  const std::string line = FitProgressLine(name, details, TerminalWidth());
  // Carriage return, the line, then erase whatever a longer line left behind.
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void Console::ClearProgress() {
  const std::lock_guard lock(mutex_);
  ClearProgressLocked();
}

void Console::ClearProgressLocked() {
  if (!progressShown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

}  // namespace yenc_cli
