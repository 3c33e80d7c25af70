#include "cli/running/encode_to_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/result_messages.h"
#include "cli/reporting/shown_names.h"
#include "cli/running/part_workers.h"
#include "cli/running/read_back.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc_cli {

namespace {

using emulated_host::YEncEncoderObject;

// A name that is taken, also by a link that leads nowhere.
bool Taken(const std::string &path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::string NotRemovedText(const IncompleteFiles::NotRemoved &kept) {
  return "could not remove " + ShownName(kept.path) + ": " + SystemReason(kept.error);
}

class FileJob {
 public:
  FileJob(const FilePlan &plan, EncodingContext &context, std::size_t job)
      : plan_(plan), context_(context), job_(job), set_{plan.outputFolder, "", plan.name, plan.partCount, {}} {}

  FileOutcome Run() {
    if (!plan_.problem.empty()) return Fail(plan_.problem);
    if (!plan_.sharedDestination.empty()) {
      return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.source, plan_.sharedDestination) +
                  ", also the output of an earlier file");
    }
    const std::optional<PartList> parts = PartsOfSet(context_.parts, set_.Files());
    if (!parts) return Fail(PartsBeyondSet(set_.Files()));
    set_.parts = *parts;
    // No set is begun that could not take its names.
    for (std::int64_t index = 0; index < CountOf(set_.parts); ++index) {
      const std::string final = set_.Final(PartAt(set_.parts, index));
      if (!Taken(final)) continue;
      if (!context_.force) return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.source, final));
      if (std::string problem = ReplacementProblem(final, plan_.path, context_.sources); !problem.empty()) {
        return Fail(problem);
      }
    }
    int error = 0;
    set_.stagingFolder = context_.staging.In(plan_.outputFolder, error);
    if (set_.stagingFolder.empty()) {
      return Fail(DescribeResult(yenc::kResultDestinationNotWritten) + " (" + ShownName(set_.Final(1)) +
                  "): " + SystemReason(error));
    }
    return set_.Files() == 1 ? RunWhole() : RunParts();
  }

 private:
  FileOutcome RunWhole() {
    const std::string staged = set_.Staged(1);
    YEncEncoderObject encoder(context_.host, context_.yencClass);
    encoder.SetLineLength(context_.lineLength);
    auto source = context_.host.NewFolderItem(plan_.source);
    auto target = context_.host.NewFolderItem(staged);
    context_.progress.Starting(job_, {plan_.label, 1, 1, plan_.size, 0, plan_.size, staged});
    written_ = true;
    const bool encoded = encoder.EncodeToFile(source.Object(), target.Object());
    const std::int32_t code = encoder.LastError();
    context_.progress.Finished(job_, plan_.size);
    if (!encoded || code != yenc::kResultOk) return Fail(plan_.DescribeClassFailure(code, set_.Final(1), staged));
    if (std::string problem = Finish(staged); !problem.empty()) return Fail(problem);
    return Settle();
  }

  // The parts go to their files from as many objects at once as the run can spare.
  FileOutcome RunParts() {
    written_ = true;
    std::mutex finishing;
    const auto encodePart = [&](YEncEncoderObject &encoder, const PartToEncode &part) -> std::string {
      const std::string staged = set_.Staged(part.number);
      auto target = context_.host.NewFolderItem(staged);
      if (!encoder.EncodePartToFile(target.Object()) || encoder.LastError() != yenc::kResultOk) return kClassFailure;
      const std::scoped_lock lock(finishing);
      return Finish(staged);
    };
    if (const auto failure = EncodePartsAtOnce(plan_, context_, set_.parts, job_, false, encodePart, [] {})) {
      if (!failure->problem.empty()) return Fail(failure->problem);
      return Fail(plan_.DescribeClassFailure(failure->code, set_.Final(failure->number), set_.Staged(failure->number)));
    }
    return Settle();
  }

  // A file of the set is written: it takes the source's permissions and counts.
  std::string Finish(const std::string &staged) {
    struct stat status {};
    if (::chmod(staged.c_str(), plan_.mode) != 0 || ::stat(staged.c_str(), &status) != 0) {
      return "destination cannot be given the source's permissions (" + ShownName(staged) + "): " + SystemReason(errno);
    }
    bytesOut_ += status.st_size;
    largest_ = std::max<std::int64_t>(largest_, status.st_size);
    return "";
  }

  // The set moves into place, unless the source changed while it was read.
  FileOutcome Settle() {
    // The class reads what is there when it reads; the file as it was looked at is what the names and sizes tell.
    if (plan_.Changed()) return Fail(kSourceChanged);
    if (const auto error = CheckLargestPart(context_.console, plan_.label, context_.usenet, largest_)) {
      return Fail(*error);
    }
    if (context_.decoderClass != nullptr) {
      if (const std::string problem = ReadBack(plan_, set_, context_); !problem.empty()) return Fail(problem);
    }
    Placement placement;
    {
      const auto settling = context_.incomplete.Settling();
      placement = PlaceSet(set_, context_.force, context_.sources);
    }
    if (!placement.problem.empty()) return Fail(placement.problem);
    written_ = false;
    FileOutcome outcome{.encoded = true,
                        .parts = CountOf(set_.parts),
                        .bytesIn = plan_.size,
                        .bytesOut = bytesOut_,
                        .largestPart = largest_};
    for (const IncompleteFiles::NotRemoved &kept : placement.kept) {
      context_.console.Message(plan_.label + ": " + NotRemovedText(kept));
      outcome.cleanUpFailed = true;
    }
    return outcome;
  }

  FileOutcome Fail(const std::string &problem) {
    FileOutcome outcome;
    context_.console.Message(plan_.label + ": " + problem + RemoveWritten(outcome));
    return outcome;
  }

  // Removes the set's files from the staging folder; the words for the message that says so.
  std::string RemoveWritten(FileOutcome &outcome) {
    std::int64_t removed = 0;
    std::int64_t last = 0;
    std::string kept;
    for (std::int64_t index = 0; written_ && index < CountOf(set_.parts); ++index) {
      const std::int64_t part = PartAt(set_.parts, index);
      const std::string staged = set_.Staged(part);
      if (::unlink(staged.c_str()) == 0) {
        ++removed;
        last = part;
      } else if (errno != ENOENT && kept.empty()) {
        kept = "; " + NotRemovedText({staged, errno});
      }
    }
    outcome.cleanUpFailed = !kept.empty();
    written_ = false;
    if (removed == 0) return kept;
    // Named by the destination whose text it held, as the user knows it; a
    // file under that name in the output folder is not what was removed.
    if (removed == 1) return "; removed the file written so far for " + ShownName(set_.Final(last)) + kept;
    return "; removed the " + std::to_string(removed) + " files of the set written so far" + kept;
  }

  const FilePlan &plan_;
  EncodingContext &context_;
  const std::size_t job_;
  OutputSet set_;
  bool written_ = false;  // files of the set may be in the staging folder
  std::int64_t bytesOut_ = 0;
  std::int64_t largest_ = 0;  // encoded bytes of the largest file of the set
};

}  // namespace

FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context, std::size_t job) {
  return FileJob(plan, context, job).Run();
}

}  // namespace yenc_cli
