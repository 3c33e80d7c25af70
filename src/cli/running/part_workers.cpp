#include "cli/running/part_workers.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "cli/reporting/failure_reasons.h"
#include "cli/running/job_pool.h"

namespace yenc_cli {

namespace {

// The progress of a file's other workers goes under numbers that no file's
// place on the command line reaches.
constexpr unsigned kWorkerJobShift = 40;

}  // namespace

std::optional<PartFailure> EncodePartsAtOnce(const FilePlan &plan, EncodingContext &context, const PartList &parts,
                                             std::size_t job, const EncodeOnePart &encode,
                                             const std::function<void()> &stopping) {
  const std::int64_t count = CountOf(parts);
  const std::int64_t partSize = *context.partSize;
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failureMutex;
  std::optional<PartFailure> failure;
  const auto fail = [&](PartFailure failed) {
    {
      const std::scoped_lock lock(failureMutex);
      if (!failure || failed.number < failure->number) failure = std::move(failed);
    }
    if (!stopped.exchange(true)) stopping();
  };

  const unsigned others =
      context.workers.Take(static_cast<unsigned>(std::min<std::int64_t>(count - 1, 1 << 16)));
  RunJobs(others + 1, others + 1, [&](std::size_t worker) {
    const std::size_t shownAs = worker == 0 ? job : (worker << kWorkerJobShift) | job;
    emulated_host::YEncEncoderObject encoder(context.host, context.yencClass);
    encoder.SetLineLength(context.lineLength);
    auto source = context.host.NewFolderItem(plan.source);
    std::int64_t index = next++;
    if (index >= count || stopped) return;
    if (!encoder.BeginMultiPart(source.Object(), *context.partSize)) {
      fail({PartAt(parts, index), encoder.LastError(), ""});
      return;
    }
    std::int64_t positioned = 1;  // the part the object encodes next
    for (; index < count && !stopped; index = next++) {
      const std::int64_t number = PartAt(parts, index);
      if (number != positioned && !encoder.SeekPart(static_cast<std::int32_t>(number))) {
        fail({number, encoder.LastError(), ""});
        break;
      }
      const std::int64_t before = partSize * (number - 1);
      const PartToEncode part{index, number, std::min(partSize, plan.size - before), before};
      context.progress.Starting(shownAs, {plan.label, number, plan.partCount, plan.size, before, part.bytes, ""});
      std::string problem = encode(encoder, part);
      context.progress.Finished(shownAs, part.bytes);
      if (!problem.empty()) {
        fail({number, encoder.LastError(), problem == kClassFailure ? "" : std::move(problem)});
        break;
      }
      positioned = number + 1;
    }
    encoder.EndMultiPart();
  });
  context.workers.Give(others);
  // A part count that the class found other than the plan's: the file changed since it was looked at.
  if (failure && plan.Changed()) failure->problem = kSourceChanged;
  return failure;
}

}  // namespace yenc_cli
