#include "cli/reporting/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace yenc_cli {

namespace {

// A progress line longer than the terminal would wrap and could no longer be
// rewritten in place.
std::size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1u;
  return 79;
}

// Cuts at a character boundary of UTF-8, so a long name never ends in half a character.
std::string_view Fitted(std::string_view line, std::size_t width) {
  if (line.size() <= width) return line;
  while (width > 0 && (static_cast<unsigned char>(line[width]) & 0xC0u) == 0x80u) --width;
  return line.substr(0, width);
}

}  // namespace

void Console::Message(std::string_view text) {
  const std::lock_guard lock(mutex_);
  ClearProgressLocked();
  std::fprintf(stderr, "yenc: %.*s\n", static_cast<int>(text.size()), text.data());
}

void Console::Progress(std::string_view line) {
  if (!showProgress_) return;
  const std::lock_guard lock(mutex_);
  line = Fitted(line, TerminalWidth());
  // Carriage return, the line, then erase whatever a longer line left behind.
  std::fprintf(stderr, "\r%.*s\x1b[K", static_cast<int>(line.size()), line.data());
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
