// Standard error, shared by every worker thread: whole message lines, and on
// a terminal one progress line that is rewritten in place and cleared before
// any message, so the two never mix.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace yenc_cli {

class Console {
 public:
  explicit Console(bool showProgress) : showProgress_(showProgress) {}

  bool ShowsProgress() const { return showProgress_; }

  // One line, "yenc: " and the text.
  void Message(std::string_view text);

  // Replaces the progress line; nothing happens unless progress is shown.
  void Progress(std::string_view line);

  void ClearProgress();

 private:
  void ClearProgressLocked();

  std::mutex mutex_;
  const bool showProgress_;
  bool progressShown_ = false;
};

}  // namespace yenc_cli
