#include "cli/running/part_workers.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "cli/reporting/failure_reasons.h"
#include "cli/running/job_pool.h"

namespace yenc_cli {

namespace {

// The progress of a file's other workers goes under numbers that no file's
// place on the command line reaches.
constexpr unsigned kWorkerJobShift = 40;

// In order, each part's text waits for its turn and is handed between
// workers: below this size a part's encoding costs less than that, and one
// object encodes the file's parts faster than several.
constexpr std::int64_t kSmallestSharedPart = 64 * 1024;

}  // namespace

std::optional<PartFailure> EncodePartsAtOnce(const FilePlan &plan, EncodingContext &context, const PartList &parts,
                                             std::size_t job, bool inOrder, const EncodeOnePart &encode,
                                             const std::function<void()> &stopping) {
  const std::int64_t count = CountOf(parts);
  const std::int64_t partSize = *context.partSize;
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failureMutex;
  std::optional<PartFailure> failure;
  // The number of the first part that failed so far: a part after it is
  // begun no more; one before it still is, out of order, so that the failure
  // told is the first in the list, as one object going through it would meet it.
  std::atomic<std::int64_t> firstFailed{std::numeric_limits<std::int64_t>::max()};
  const auto fail = [&](PartFailure failed) {
    {
      const std::scoped_lock lock(failureMutex);
      if (!failure || failed.number < failure->number) {
        firstFailed = failed.number;
        failure = std::move(failed);
      }
    }
    if (!stopped.exchange(true)) stopping();
  };
  // In order, a failure ends everything: the parts before it have gone out, or are lost with the relay.
  const auto mayBegin = [&](std::int64_t number) { return inOrder ? !stopped : number < firstFailed; };

  const std::int64_t wanted =
      inOrder && partSize < kSmallestSharedPart ? 0 : std::min<std::int64_t>(count - 1, 1 << 16);
  const unsigned others = context.workers.Take(static_cast<unsigned>(wanted));
  const std::int64_t workers = others + 1;
  RunJobs(others + 1, others + 1, [&](std::size_t worker) {
    const std::size_t shownAs = worker == 0 ? job : (worker << kWorkerJobShift) | job;
    const auto w = static_cast<std::int64_t>(worker);
    const std::int64_t runEnd = (w + 1) * count / workers;
    std::int64_t index = inOrder ? next++ : w * count / workers;
    const auto nextIndex = [&] { return inOrder ? next++ : index + 1; };
    const std::int64_t end = inOrder ? count : runEnd;
    if (index >= end || !mayBegin(PartAt(parts, index))) return;
    emulated_host::YEncEncoderObject encoder(context.host, context.yencClass);
    encoder.SetLineLength(context.lineLength);
    auto source = context.host.NewFolderItem(plan.source);
    if (!encoder.BeginMultiPart(source.Object(), *context.partSize)) {
      fail({PartAt(parts, index), encoder.LastError(), ""});
      return;
    }
    std::int64_t positioned = 1;  // the part the object encodes next
    for (; index < end; index = nextIndex()) {
      const std::int64_t number = PartAt(parts, index);
      if (!mayBegin(number)) break;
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
