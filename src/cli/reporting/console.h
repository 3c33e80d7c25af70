// Standard error, shared by every worker thread: whole message lines, and
// the progress line: on a terminal one line that is rewritten in place and
// cleared before any message, so the two never mix; elsewhere, when asked
// for, a plain line now and then.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace yenc_cli {

enum class ProgressStyle { kNone, kTerminal, kPlainLines };

class Console {
 public:
  Console(ProgressStyle progress, bool warnings) : progress_(progress), warnings_(warnings) {}

  bool ShowsProgress() const { return progress_ != ProgressStyle::kNone; }
  bool ShowsProgressInPlace() const { return progress_ == ProgressStyle::kTerminal; }
  // How often the progress line is drawn.
  std::chrono::milliseconds ProgressInterval() const;

  // One line, "yenc: " and the text.
  void Message(std::string_view text);

  // "yenc: SUBJECT: warning: TEXT", or without a subject "yenc: warning:
  // TEXT"; nothing with --no-warnings.
  void Warning(std::string_view subject, std::string_view text);

  // Replaces the progress line, the file's name followed by `details`
  // (": part 2 of 5, ..."); on a terminal the name is shortened first so
  // that the numbers fit. Nothing happens unless progress is shown.
  void Progress(std::string_view name, std::string_view details);

  void ClearProgress();

 private:
  void ClearProgressLocked();

  std::mutex mutex_;
  const ProgressStyle progress_;
  const bool warnings_;
  bool progressShown_ = false;
};

}  // namespace yenc_cli
