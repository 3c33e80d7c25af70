#include "cli/running/encode_to_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/result_messages.h"
#include "cli/reporting/shown_names.h"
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
      : plan_(plan), context_(context), job_(job), encoder_(context.host, context.yencClass),
        set_{plan.outputFolder, "", plan.name, plan.partCount} {
    encoder_.SetLineLength(context.lineLength);
  }

  FileOutcome Run() {
    if (!plan_.problem.empty()) return Fail(plan_.problem);
    if (!plan_.sharedDestination.empty()) {
      return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.source, plan_.sharedDestination) +
                  ", also the output of an earlier file");
    }
    // No set is begun that could not take its names.
    for (std::int64_t part = 1; part <= set_.Files(); ++part) {
      const std::string final = set_.Final(part);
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
    auto source = context_.host.NewFolderItem(plan_.source);
    auto target = context_.host.NewFolderItem(staged);
    context_.progress.Starting(job_, {plan_.label, 1, 1, plan_.size, 0, plan_.size, staged});
    written_ = 1;
    const bool encoded = encoder_.EncodeToFile(source.Object(), target.Object());
    const std::int32_t code = encoder_.LastError();
    context_.progress.Finished(job_, plan_.size);
    if (!encoded || code != yenc::kResultOk) return Fail(plan_.DescribeClassFailure(code, set_.Final(1), staged));
    if (std::string problem = Finish(staged); !problem.empty()) return Fail(problem);
    return Settle();
  }

  FileOutcome RunParts() {
    auto source = context_.host.NewFolderItem(plan_.source);
    if (!encoder_.BeginMultiPart(source.Object(), *context_.partSize)) {
      return Fail(plan_.DescribeClassFailure(encoder_.LastError(), ""));
    }
    const std::int64_t parts = set_.Files();
    for (std::int64_t part = 1; part <= parts; ++part) {
      if (encoder_.PartsDone()) return EndEarly(kSourceChanged);
      const std::string staged = set_.Staged(part);
      const std::int64_t bytes = PartBytes(part, parts);
      context_.progress.Starting(job_, {plan_.label, part, parts, plan_.size, *context_.partSize * (part - 1), bytes,
                                        staged});
      auto target = context_.host.NewFolderItem(staged);
      written_ = part;
      const bool encoded = encoder_.EncodePartToFile(target.Object());
      const std::int32_t code = encoder_.LastError();
      context_.progress.Finished(job_, bytes);
      if (!encoded || code != yenc::kResultOk) {
        return EndEarly(plan_.DescribeClassFailure(code, set_.Final(part), staged));
      }
      if (std::string problem = Finish(staged); !problem.empty()) return EndEarly(problem);
    }
    if (!encoder_.PartsDone()) return EndEarly(kSourceChanged);
    encoder_.EndMultiPart();
    return Settle();
  }

  std::int64_t PartBytes(std::int64_t part, std::int64_t parts) const {
    const std::int64_t partSize = *context_.partSize;
    return part < parts ? partSize : plan_.size - partSize * (parts - 1);
  }

  // A file of the set is written: it takes the source's permissions and counts.
  std::string Finish(const std::string &staged) {
    struct stat status {};
    if (::chmod(staged.c_str(), plan_.mode) != 0 || ::stat(staged.c_str(), &status) != 0) {
      return "destination cannot be given the source's permissions (" + ShownName(staged) + "): " +
             SystemReason(errno);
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
    written_ = 0;
    FileOutcome outcome{.encoded = true, .parts = set_.Files(), .bytesIn = plan_.size, .bytesOut = bytesOut_,
                        .largestPart = largest_};
    for (const IncompleteFiles::NotRemoved &kept : placement.kept) {
      context_.console.Message(plan_.label + ": " + NotRemovedText(kept));
      outcome.cleanUpFailed = true;
    }
    return outcome;
  }

  FileOutcome EndEarly(const std::string &problem) {
    encoder_.EndMultiPart();
    return Fail(problem);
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
    for (std::int64_t part = 1; part <= written_; ++part) {
      const std::string staged = set_.Staged(part);
      if (::unlink(staged.c_str()) == 0) {
        ++removed;
        last = part;
      } else if (errno != ENOENT && kept.empty()) {
        kept = "; " + NotRemovedText({staged, errno});
      }
    }
    outcome.cleanUpFailed = !kept.empty();
    written_ = 0;
    if (removed == 0) return kept;
    // Named as the user knows it, by the destination whose text it held.
    if (removed == 1) return "; removed " + ShownName(set_.Final(last)) + kept;
    return "; removed the " + std::to_string(removed) + " files of the set written so far" + kept;
  }

  const FilePlan &plan_;
  EncodingContext &context_;
  const std::size_t job_;
  YEncEncoderObject encoder_;
  OutputSet set_;
  std::int64_t written_ = 0;  // files of the set that may be in the staging folder
  std::int64_t bytesOut_ = 0;
  std::int64_t largest_ = 0;  // encoded bytes of the largest file of the set
};

}  // namespace

FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context, std::size_t job) {
  return FileJob(plan, context, job).Run();
}

}  // namespace yenc_cli
