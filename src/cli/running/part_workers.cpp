#include "cli/running/part_workers.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "cli/running/job_pool.h"

namespace yenc_cli {

std::optional<PartFailure> EncodePartsAtOnce(const FilePlan &plan, EncodingContext &context, const PartList &parts,
                                             unsigned workers, std::size_t firstJob, const EncodeOnePart &encode,
                                             const std::function<void()> &stopping) {
  const std::int64_t count = CountOf(parts);
  const std::int64_t partSize = *context.partSize;
  const std::int64_t fileBytes = plan.size.value_or(0);
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failureMutex;
  std::optional<PartFailure> failure;
  const auto fail = [&](std::int64_t index, std::int32_t code) {
    {
      const std::scoped_lock lock(failureMutex);
      if (!failure || index < failure->index) failure = PartFailure{index, code};
    }
    if (!stopped.exchange(true)) stopping();
  };

  const unsigned threads = static_cast<unsigned>(std::clamp<std::int64_t>(count, 1, std::max(workers, 1u)));
  RunJobs(threads, threads, [&](std::size_t worker) {
    emulated_host::YEncEncoderObject encoder(context.host, context.yencClass);
    encoder.SetLineLength(context.lineLength);
    auto source = context.host.NewFolderItem(plan.source);
    std::int64_t index = next++;
    if (index >= count || stopped) return;
    if (!encoder.BeginMultiPart(source.Object(), *context.partSize)) {
      fail(index, encoder.LastError());
      return;
    }
    std::int64_t positioned = 1;  // the part the object encodes next
    for (; index < count && !stopped; index = next++) {
      const std::int64_t number = PartAt(parts, index);
      if (number != positioned && !encoder.SeekPart(static_cast<std::int32_t>(number))) {
        fail(index, encoder.LastError());
        break;
      }
      const std::int64_t before = partSize * (number - 1);
      const PartToEncode part{index, number, std::min(partSize, fileBytes - before), before};
      context.progress.Starting(firstJob + worker,
                                {plan.label, number, plan.partCount, fileBytes, before, part.bytes, ""});
      const bool encoded = encode(worker, encoder, part);
      context.progress.Finished(firstJob + worker, part.bytes);
      if (!encoded) {
        fail(index, encoder.LastError());
        break;
      }
      positioned = number + 1;
    }
    encoder.EndMultiPart();
  });
  return failure;
}

}  // namespace yenc_cli
