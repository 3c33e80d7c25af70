#include "cli/running/encode_to_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "cli/interrupts/signal_watch.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/result_messages.h"
#include "cli/running/ordered_parts.h"
#include "cli/running/part_workers.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc_cli {

OutputStream::OutputStream(int descriptor) : descriptor_(descriptor), block_(std::make_unique<char[]>(kBlockBytes)) {
  // A pipe that holds a whole block takes it at once while its reader catches
  // up, so that encoding and reading go on side by side; a pipe of the
  // default 64 KiB would stall each block until its reader had taken most of it.
  struct stat status {};
  if (::fstat(descriptor_, &status) == 0 && S_ISFIFO(status.st_mode)) {
    ::fcntl(descriptor_, F_SETPIPE_SZ, static_cast<int>(kBlockBytes));
  }
}

void OutputStream::Write(std::string_view chunk) {
  while (!chunk.empty() && error_ == 0) {
    // A large chunk (a part's text gathered by another worker) goes straight
    // out after what is gathered, rather than copied through the block.
    if (chunk.size() >= kStraightBytes) {
      Flush();
      WriteOut(chunk.data(), chunk.size());
      return;
    }
    const std::size_t taken = std::min(chunk.size(), kBlockBytes - gathered_);
    std::memcpy(block_.get() + gathered_, chunk.data(), taken);
    gathered_ += taken;
    chunk.remove_prefix(taken);
    if (gathered_ == kBlockBytes) Flush();
  }
}

bool OutputStream::Flush() {
  if (gathered_ > 0) WriteOut(block_.get(), gathered_);
  gathered_ = 0;
  return Healthy();
}

void OutputStream::WriteOut(const char *bytes, std::size_t count) {
  while (count > 0 && error_ == 0) {
    const ssize_t written = ::write(descriptor_, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

namespace {

// Calls one encoding method with a writer that counts what it hands on. A
// reader that has gone ends the run as a broken pipe would.
template <typename Call>
bool WithWriter(EncodingContext &context, OutputStream &output, std::int64_t &bytesOut, Call call) {
  auto writer = context.host.NewStreamWriter([&](std::string_view chunk) {
    bytesOut += static_cast<std::int64_t>(chunk.size());
    context.progress.Streamed(static_cast<std::int64_t>(chunk.size()));
    output.Write(chunk);
    if (output.Error() == EPIPE) EndInterrupted(SIGPIPE, context.incomplete, context.console);
  });
  return call(writer.Object());
}

// Each worker's parts go out through the relay in part order, as one object
// would give them; a worker whose part is not next gathers up to
// kGatheredBytes of its text meanwhile, and the parts that ended before
// their turn hold as much for each object of the run: with the texts kept
// for reuse and the objects' own buffers, well within 4 MiB for each.
constexpr std::size_t kGatheredBytes = std::size_t{1} << 20;

std::optional<std::string> EncodePartsToStream(const FilePlan &plan, EncodingContext &context, OutputStream &output,
                                               FileOutcome &outcome, std::size_t job) {
  const std::optional<PartList> parts = PartsOfSet(context.parts, plan.partCount);
  if (!parts) return PartsBeyondSet(plan.partCount);
  OrderedParts relay(0, kGatheredBytes, kGatheredBytes * context.workers.Jobs(), [&](std::string_view text) {
    outcome.bytesOut += static_cast<std::int64_t>(text.size());
    context.progress.Streamed(static_cast<std::int64_t>(text.size()));
    output.Write(text);
    if (output.Error() == EPIPE) EndInterrupted(SIGPIPE, context.incomplete, context.console);
  });
  std::mutex largestMutex;
  const auto encodePart = [&](emulated_host::YEncEncoderObject &encoder, const PartToEncode &part) -> std::string {
    std::int64_t partBytesOut = 0;
    // Random data grows by about 3% in yEnc text, and a part adds its control lines.
    OrderedParts::Writer relayed(relay, part.index, static_cast<std::size_t>(part.bytes + part.bytes / 16 + 256));
    auto writer = context.host.NewStreamWriter([&](std::string_view chunk) {
      partBytesOut += static_cast<std::int64_t>(chunk.size());
      relayed.Write(chunk);
    });
    if (!encoder.EncodePartToStream(writer.Object()) || encoder.LastError() != yenc::kResultOk) return kClassFailure;
    relayed.Finish();
    const std::scoped_lock lock(largestMutex);
    outcome.largestPart = std::max(outcome.largestPart, partBytesOut);
    return "";
  };
  const auto failure = EncodePartsAtOnce(plan, context, *parts, job, true, encodePart, [&] { relay.Abandon(); });
  if (failure) return failure->problem.empty() ? plan.DescribeClassFailure(failure->code, "") : failure->problem;
  outcome.parts = CountOf(*parts);
  return std::nullopt;
}

}  // namespace

FileOutcome EncodeToStream(const FilePlan &plan, EncodingContext &context, OutputStream &output, std::size_t job) {
  const auto fail = [&](const std::string &problem) {
    context.console.Message(plan.label + ": " + problem);
    return FileOutcome{};
  };
  if (!plan.problem.empty()) return fail(plan.problem);
  FileOutcome outcome;
  const std::int64_t bytes = plan.size;

  // A file that fits into one part is one whole block, as in its file.
  if (!context.partSize || plan.WholeFile()) {
    if (!PartsOfSet(context.parts, 1)) return fail(PartsBeyondSet(1));
    emulated_host::YEncEncoderObject encoder(context.host, context.yencClass);
    encoder.SetLineLength(context.lineLength);
    auto source = context.host.NewFolderItem(plan.source);
    context.progress.Starting(job, {plan.label, 1, 1, bytes, 0, bytes, ""});
    const bool encoded = WithWriter(context, output, outcome.bytesOut,
                                    [&](void *writer) { return encoder.EncodeToStream(source.Object(), writer); });
    context.progress.Finished(job, bytes);
    outcome.largestPart = outcome.bytesOut;
    if (!encoded || encoder.LastError() != yenc::kResultOk) {
      return fail(plan.DescribeClassFailure(encoder.LastError(), ""));
    }
    outcome.parts = 1;
  } else if (const auto failure = EncodePartsToStream(plan, context, output, outcome, job)) {
    return fail(*failure);
  }
  if (plan.Changed()) return fail(kSourceChanged);
  // Its text is out already: with --usenet the file still counts as failed.
  if (const auto error = CheckLargestPart(context.console, plan.label, context.usenet, outcome.largestPart)) {
    return fail(*error);
  }
  // Only text that reached standard output counts.
  if (!output.Flush()) return {};
  outcome.encoded = true;
  outcome.bytesIn = bytes;
  return outcome;
}

}  // namespace yenc_cli
