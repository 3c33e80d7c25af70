#include "cli/running/read_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/reporting/failure_reasons.h"
#include "cli/running/decoded_outputs.h"
#include "contract/yenc_decoder.h"
#include "emulated_host/yenc_decoder_object.h"

namespace yenc_cli {

namespace {

constexpr std::size_t kCompareBlock = 65536;

// Written out to the device and no longer cached, so that reading it again reads the device.
std::string DropCached(const std::string &path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return SystemReason(errno);
  const bool synced = ::fdatasync(descriptor) == 0;
  const int error = errno;
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
  return synced ? "" : SystemReason(error);
}

// Reads until `count` bytes or the end; how many came, -1 on an error.
ssize_t ReadFull(int descriptor, char *bytes, std::size_t count) {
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
        char *const end = left.get() + std::min(got, wanted);
        const std::int64_t at = std::mismatch(left.get(), end, right.get()).first - left.get();
        problem = "decodes to bytes other than the file's, from byte " + std::to_string(offset + at + 1);
      } else if (got == 0) {
        break;
      }
      offset += got;
    }
  }
  if (first >= 0) ::close(first);
  if (second >= 0) ::close(second);
  return problem;
}

}  // namespace

std::string ReadBack(const FilePlan &plan, EncodingContext &context) {
  const std::string prefix = "--verify: the text read back ";
  for (const std::string &destination : plan.destinations) {
    if (const std::string reason = DropCached(destination); !reason.empty()) {
      return prefix + "from " + destination + " cannot be read: " + reason;
    }
  }
  std::string folder = std::filesystem::path(plan.destinations.front()).parent_path().string();
  DecodedOutputs scratch(folder, false, context.incomplete);
  std::string problem;
  const std::string decoded = scratch.Staged(problem);
  if (decoded.empty()) return prefix + "cannot be decoded: " + problem;
  emulated_host::YEncDecoderObject decoder(context.host, *context.decoderClass);
  auto target = context.host.NewFolderItem(decoded);
  if (!decoder.BeginJoin(target.Object())) {
    return prefix + "cannot be decoded: " + DescribeFailure(decoder.LastError(), "", plan.destinations.front(), decoded);
  }
  for (const std::string &destination : plan.destinations) {
    auto source = context.host.NewFolderItem(destination);
    if (!decoder.JoinPart(source.Object())) {
      return prefix + "from " + destination + " fails: " + DescribeFailure(decoder.LastError(), destination, "");
    }
    if (decoder.DeclaredName() != plan.name || decoder.DeclaredSize() != static_cast<double>(plan.size.value_or(0))) {
      return prefix + "from " + destination + " declares another name or size than the file's";
    }
  }
  if (!decoder.EndJoin()) return prefix + "fails: " + DescribeFailure(decoder.LastError(), "", "");
  const std::string difference = Compare(decoded, plan.source);
  return difference.empty() ? "" : prefix + difference;
}

}  // namespace yenc_cli
