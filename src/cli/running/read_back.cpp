/*
 * Checks a staged set by decoding it again. ReadBack has each staged file synced and uncached,
 * then Decode joins them through the plugin's decoder into one scratch file, and Compare reads
 * that file and the source side by side. The helpers return an empty string for success and
 * otherwise a reason in words, to which ReadBack adds the common opening. The first problem ends
 * the work, and once decoding has been tried the scratch file is unlinked whatever came of it.
 */
#include "cli/running/read_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/options/output_names.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/result_messages.h"
#include "cli/reporting/shown_names.h"
#include "contract/yenc_decoder.h"
#include "emulated_host/yenc_decoder_object.h"

namespace yenc_cli {

namespace {

constexpr std::size_t kCompareBlock = 65536;

// Written out to the device and no longer cached, so that reading it again reads the device.
std::string DropCached(const std::string &path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return SystemReason(errno);
  // The sync comes before the advice below because POSIX_FADV_DONTNEED leaves pages not yet
  // written in the cache. errno is saved at once, as the calls that follow may change it.
  const bool synced = ::fdatasync(descriptor) == 0;
  const int error = errno;
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
  return synced ? "" : SystemReason(error);
}

// Reads until `count` bytes or the end; how many came, -1 on an error.
ssize_t ReadFull(int descriptor, char *bytes, std::size_t count) {
  // One read may bring fewer bytes than asked without being at the end. Compare takes unequal
  // counts as a difference, so a short count must mean the end of the file.
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(descriptor, bytes + filled, count - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

// Empty when the two files hold the same bytes, else where they part.
std::string Compare(const std::string &decoded, const std::string &source) {
  const int first = ::open(decoded.c_str(), O_RDONLY | O_CLOEXEC);
  const int second = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  std::string problem;
  if (first < 0 || second < 0) {
    problem = "cannot be compared: " + SystemReason(errno);
  } else {
    const auto left = std::make_unique<char[]>(kCompareBlock);
    const auto right = std::make_unique<char[]>(kCompareBlock);
    for (std::int64_t offset = 0; problem.empty();) {
      const ssize_t got = ReadFull(first, left.get(), kCompareBlock);
      const ssize_t wanted = ReadFull(second, right.get(), kCompareBlock);
      if (got < 0 || wanted < 0) {
        problem = "cannot be compared: " + SystemReason(errno);
      } else if (got != wanted || std::memcmp(left.get(), right.get(), static_cast<std::size_t>(got)) != 0) {
        // The search stops at the end of the shorter block, so a file that only ends early parts
        // from the other just past its last byte. Positions count from 1: with offset 65536 and 10
        // equal bytes before the shorter file ends, the message says byte 65547.
        char *const end = left.get() + std::min(got, wanted);
        const std::int64_t at = std::mismatch(left.get(), end, right.get()).first - left.get();
        problem = "decodes to bytes other than the file's, from byte " + std::to_string(offset + at + 1);
      } else if (got == 0) {
        // Unequal counts were caught above, so both files have ended here, at the same length.
        break;
      }
      offset += got;
    }
  }
  if (first >= 0) ::close(first);
  if (second >= 0) ::close(second);
  return problem;
}

// Joins the set's files into `decoded`; empty when the decoder took them all.
std::string Decode(const OutputSet &set, const std::string &decoded, EncodingContext &context) {
  emulated_host::YEncDecoderObject decoder(context.host, *context.decoderClass);
  auto target = context.host.NewFolderItem(decoded);
  if (!decoder.BeginJoin(target.Object())) {
    return "cannot be decoded: " + DescribeFailure(decoder.LastError(), "", set.Final(1), decoded);
  }
  for (std::int64_t part = 1; part <= set.Files(); ++part) {
    auto source = context.host.NewFolderItem(set.Staged(part));
    const std::string from = "from " + ShownName(set.Final(part));
    if (!decoder.JoinPart(source.Object())) return from + " fails: " + DescribeResult(decoder.LastError());
    // The decoder can accept a part whose header carries another name, so the name is compared
    // here for each part.
    if (decoder.DeclaredName() != set.name) return from + " declares another name than the file's";
  }
  if (!decoder.EndJoin()) return "fails: " + DescribeResult(decoder.LastError());
  return "";
}

}  // namespace

std::string ReadBack(const FilePlan &plan, const OutputSet &set, EncodingContext &context) {
  const std::string prefix = "--verify: the text read back ";
  for (std::int64_t part = 1; part <= set.Files(); ++part) {
    if (const std::string reason = DropCached(set.Staged(part)); !reason.empty()) {
      return prefix + "from " + ShownName(set.Final(part)) + " cannot be read: " + reason;
    }
  }
  // No name of the set's own ends so.
  const std::string decoded = InFolder(set.stagingFolder, set.name + ".decoded");
  std::string problem = Decode(set, decoded, context);
  if (problem.empty()) problem = Compare(decoded, plan.source);
  ::unlink(decoded.c_str());
  return problem.empty() ? "" : prefix + problem;
}

}  // namespace yenc_cli
