/*
 * Turns a failure code into a sentence, adding the destination's name and a reason found by asking
 * the system again after the failure. DescribeFailure chooses the probe by the code: an unopened
 * source is opened once more, and an unwritten destination is judged by whether it exists now.
 * Since the probes run later, they describe the state at that moment. An empty reason means that
 * they found no cause, and Composed then adds none.
 */
#include "cli/reporting/failure_reasons.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/reporting/result_messages.h"
#include "cli/reporting/shown_names.h"

namespace yenc_cli {

std::string SystemReason(int error) { return std::system_category().message(error); }

namespace {

std::string WhyNotReadable(const std::string &source) {
  // O_NONBLOCK keeps the open from waiting for a writer when the source is a FIFO. A folder opens
  // for reading without an error, so fstat has to tell it apart.
  const int descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return SystemReason(errno);
  struct stat status {};
  const bool folder = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  ::close(descriptor);
  return folder ? "it is a folder" : "";
}

// A destination that the class created: a write or the flush failed. The
// system's reason is one of the two that a file system gives for a write.
std::string WhyWriteFailed(std::int64_t size, const std::filesystem::path &folder) {
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0) return SystemReason(ENOSPC);
  rlimit limit{};
  // A file that has reached the process's size limit cannot grow: with a limit of 1048576, a size
  // of 1048576 gives EFBIG and one of 1000000 gives no reason.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) >= limit.rlim_cur) {
    return SystemReason(EFBIG);
  }
  return "";
}

// A destination that the class could not create: its folder, the folder's
// permissions and the length of its name, as the system checks them.
std::string WhyNotCreated(const std::filesystem::path &path, const std::filesystem::path &folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return SystemReason(errno);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return SystemReason(errno);
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // The limit is in bytes, so 150 characters of two bytes each exceed a limit of 255. A pathconf
  // of -1, for an error or no limit, skips the check.
  if (longest > 0 && path.filename().native().size() > static_cast<std::size_t>(longest)) {
    return SystemReason(ENAMETOOLONG);
  }
  return "";
}

std::string WhyNotWritable(const std::string &destination) {
  const std::filesystem::path path(destination);
  std::filesystem::path folder = path.parent_path();
  // A bare name such as a.bin has no parent path, and the system calls need a name for the working
  // directory.
  if (folder.empty()) folder = ".";
  struct stat status {};
  if (::lstat(destination.c_str(), &status) == 0) return WhyWriteFailed(status.st_size, folder);
  return WhyNotCreated(path, folder);
}

// The code's words, a detail in parentheses, a reason after a colon.
std::string Composed(std::int32_t code, const std::string &detail, const std::string &reason) {
  std::string text = DescribeResult(code);
  if (!detail.empty()) text.append(" (").append(detail).append(")");
  if (!reason.empty()) text.append(": ").append(reason);
  return text;
}

}  // namespace

std::string DescribeFailure(std::int32_t code, const std::string &source, const std::string &destination,
                            const std::string &writtenAt) {
  // An empty destination must stay empty so that Composed leaves out the parentheses; ShownName
  // would make it a pair of quotes.
  const std::string shown = destination.empty() ? "" : ShownName(destination);
  switch (code) {
    case yenc::kResultOpenFailed: return Composed(code, "", WhyNotReadable(source));
    case yenc::kResultDestinationNil:
    case yenc::kResultDestinationExists: return Composed(code, shown, "");
    case yenc::kResultDestinationNotWritten:
      return Composed(code, shown, WhyNotWritable(writtenAt.empty() ? destination : writtenAt));
    default: return Composed(code, "", "");
  }
}

std::string FewerBytesThanSize(const std::string &path, const std::string &label, std::int64_t size) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return "";
  std::int64_t held = 0;
  char block[65536];
  // Only reading tells what the file really holds. The count stops once it reaches `size`; with a
  // size of 4096 and 23 bytes held, the reads give 23, then 0.
  for (ssize_t got; held < size && (got = ::read(descriptor, block, sizeof block)) > 0;) held += got;
  ::close(descriptor);
  if (held >= size) return "";
  return "the file holds " + std::to_string(held) + " bytes, fewer than its size of " + std::to_string(size) +
         " says (as files of /sys do); encode a copy instead: cat " + label + " | yenc --name NAME -";
}

std::string PartsBeyondSet(std::int64_t parts) {
  return "--parts names a part beyond the file's " + std::to_string(parts) + (parts == 1 ? " part" : " parts");
}

}  // namespace yenc_cli
