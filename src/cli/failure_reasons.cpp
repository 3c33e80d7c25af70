/*
 * Turns an encoder's result code into a message for the user. The code alone does not say why an
 * open or a write failed, so the file system is asked again while the message is made, and its
 * answer is added when it has one. An empty detail or reason is left out with its punctuation.
 */
#include "cli/failure_reasons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/result_messages.h"

namespace yenc_cli {

namespace {

std::string SystemReason(int error) { return std::system_category().message(error); }

std::string WhyNotReadable(const std::string &source) {
  // O_NONBLOCK keeps this open from waiting for a writer when the source is a FIFO.
  const int descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return SystemReason(errno);
  struct stat status {};
  // A folder can be opened read-only without an error, so only its mode tells it apart.
  const bool folder = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  ::close(descriptor);
  return folder ? "it is a folder" : "";
}

std::string WhyNotWritable(const std::string &destination) {
  std::filesystem::path folder = std::filesystem::path(destination).parent_path();
  // A bare file name has an empty parent path, which stands for the current folder.
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK) != 0) return SystemReason(errno);
  return "";
}

// The code's words, a detail in parentheses, a reason after a colon.
std::string Composed(std::int32_t code, const std::string &detail, const std::string &reason) {
  std::string text = DescribeResult(code);
  if (!detail.empty()) text.append(" (").append(detail).append(")");
  if (!reason.empty()) text.append(": ").append(reason);
  return text;
}

}  // namespace

std::string DescribeFailure(std::int32_t code, const std::string &source, const std::string &destination) {
  switch (code) {
    case yenc::kResultOpenFailed: return Composed(code, "", WhyNotReadable(source));
    case yenc::kResultDestinationNil:
    case yenc::kResultDestinationExists: return Composed(code, destination, "");
    case yenc::kResultDestinationNotWritten: return Composed(code, destination, WhyNotWritable(destination));
    default: return Composed(code, "", "");
  }
}

}  // namespace yenc_cli
