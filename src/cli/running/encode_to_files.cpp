#include "cli/running/encode_to_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/result_messages.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc_cli {

namespace {

using emulated_host::YEncEncoderObject;

// A name that is taken, also by a link that leads nowhere: the class, which
// follows links, would take such a name for free and then fail to create it.
bool Taken(const std::string &path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::int64_t FileSize(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

// The files of one set that this run creates, listed as incomplete from just
// before each is created until the set is complete or removed.
class CreatedFiles {
 public:
  explicit CreatedFiles(IncompleteFiles &incomplete) : incomplete_(incomplete) {}

  // The class is about to create `path`, which is free. Listed first, so that
  // an interrupt at any moment after finds it.
  void Creating(const std::string &path) {
    incomplete_.Add(path, IncompleteFiles::Kind::kOutput);
    paths_.push_back(path);
  }

  // The call failed without creating `path`: whatever is there now is not ours.
  void NotCreated(const std::string &path) {
    incomplete_.Keep({path});
    paths_.pop_back();
  }

  std::int64_t Bytes() const {
    std::int64_t bytes = 0;
    for (const std::string &path : paths_) bytes += FileSize(path);
    return bytes;
  }

  std::int64_t LargestFile() const {
    std::int64_t largest = 0;
    for (const std::string &path : paths_) largest = std::max(largest, FileSize(path));
    return largest;
  }

  void KeepAll() {
    incomplete_.Keep(paths_);
    paths_.clear();
  }

  // Removes them all; the words for the message that says so.
  std::string RemoveAll() {
    std::size_t there = 0;
    for (const std::string &path : paths_) there += Taken(path) ? 1u : 0u;
    const std::size_t kept = incomplete_.Remove(paths_);
    std::string text;
    if (there == 1) {
      text = (kept == 0 ? "; removed " : "; could not remove ") + paths_.back();
    } else if (there > 1) {
      text = "; removed the " + std::to_string(there) + " files of the set written so far";
      if (kept != 0) text += ", except " + std::to_string(kept) + " that could not be removed";
    }
    paths_.clear();
    return text;
  }

 private:
  IncompleteFiles &incomplete_;
  std::vector<std::string> paths_;
};

class FileJob {
 public:
  FileJob(const FilePlan &plan, EncodingContext &context, std::size_t job)
      : plan_(plan), context_(context), job_(job), encoder_(context.host, context.yencClass),
        created_(context.incomplete) {
    encoder_.SetLineLength(context.lineLength);
  }

  FileOutcome Run() {
    if (!plan_.problem.empty()) return Fail(plan_.problem);
    if (!plan_.sharedDestination.empty()) {
      return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.source, plan_.sharedDestination) +
                  ", also the output of an earlier file");
    }
    // No set is ever written half over older files.
    for (const std::string &destination : plan_.destinations) {
      if (!Taken(destination)) continue;
      if (!context_.force) return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.source, destination));
      if (::unlink(destination.c_str()) != 0) {
        return Fail("destination cannot be replaced (" + destination + "): " + SystemReason(errno));
      }
    }
    if (!context_.partSize) return RunWhole();
    if (!plan_.size) return RunPartsOfUnknownFile();
    return plan_.WholeFile() ? RunWhole() : RunParts();
  }

 private:
  FileOutcome RunWhole() {
    const std::string &destination = plan_.destinations.front();
    auto source = context_.host.NewFolderItem(plan_.source);
    auto target = context_.host.NewFolderItem(destination);
    const std::int64_t bytes = plan_.size.value_or(0);
    context_.progress.Starting(job_, {plan_.label, 1, 1, bytes, 0, bytes, destination});
    created_.Creating(destination);
    const bool encoded = encoder_.EncodeToFile(source.Object(), target.Object());
    const std::int32_t code = encoder_.LastError();
    context_.progress.Finished(job_, bytes);
    if (!encoded || code != yenc::kResultOk) {
      if (!encoded && code != yenc::kResultDestinationNotWritten) created_.NotCreated(destination);
      return Fail(plan_.DescribeClassFailure(code, destination));
    }
    return Succeed(1);
  }

  FileOutcome RunParts() {
    auto source = context_.host.NewFolderItem(plan_.source);
    if (!encoder_.BeginMultiPart(source.Object(), *context_.partSize)) {
      return Fail(plan_.DescribeClassFailure(encoder_.LastError(), ""));
    }
    const std::int64_t parts = static_cast<std::int64_t>(plan_.destinations.size());
    for (std::int64_t part = 1; part <= parts; ++part) {
      const std::string &destination = plan_.destinations[static_cast<std::size_t>(part - 1)];
      if (encoder_.PartsDone()) return EndEarly(kSourceChanged);
      const std::int64_t bytes = PartBytes(part, parts);
      context_.progress.Starting(job_, {plan_.label, part, parts, *plan_.size, *context_.partSize * (part - 1), bytes,
                                        destination});
      auto target = context_.host.NewFolderItem(destination);
      created_.Creating(destination);
      const bool encoded = encoder_.EncodePartToFile(target.Object());
      const std::int32_t code = encoder_.LastError();
      context_.progress.Finished(job_, bytes);
      if (!encoded || code != yenc::kResultOk) {
        if (!encoded && code != yenc::kResultDestinationNotWritten) created_.NotCreated(destination);
        return EndEarly(plan_.DescribeClassFailure(code, destination));
      }
    }
    if (!encoder_.PartsDone()) return EndEarly(kSourceChanged);
    encoder_.EndMultiPart();
    return Succeed(parts);
  }

  // The file could not be looked at beforehand; the class says why. Should it
  // open the file after all, the file appeared meanwhile and its parts are unknown.
  FileOutcome RunPartsOfUnknownFile() {
    auto source = context_.host.NewFolderItem(plan_.source);
    if (!encoder_.BeginMultiPart(source.Object(), *context_.partSize)) {
      return Fail(plan_.DescribeClassFailure(encoder_.LastError(), ""));
    }
    return EndEarly(kSourceChanged);
  }

  std::int64_t PartBytes(std::int64_t part, std::int64_t parts) const {
    const std::int64_t partSize = *context_.partSize;
    return part < parts ? partSize : *plan_.size - partSize * (parts - 1);
  }

  FileOutcome EndEarly(const std::string &problem) {
    encoder_.EndMultiPart();
    return Fail(problem);
  }

  FileOutcome Fail(const std::string &problem) {
    context_.console.Message(plan_.label + ": " + problem + created_.RemoveAll());
    return {};
  }

  FileOutcome Succeed(std::int64_t parts) {
    // The class reads what is there when it reads; the file as it was looked at is what the names and sizes tell.
    if (plan_.Changed()) return Fail(kSourceChanged);
    const std::int64_t largest = created_.LargestFile();
    if (const auto error = CheckLargestPart(context_.console, plan_.label, context_.usenet, largest)) {
      return Fail(*error);
    }
    const FileOutcome outcome{.encoded = true, .parts = parts, .bytesIn = plan_.size.value_or(0),
                              .bytesOut = created_.Bytes(), .largestPart = largest};
    created_.KeepAll();
    return outcome;
  }

  const FilePlan &plan_;
  EncodingContext &context_;
  const std::size_t job_;
  YEncEncoderObject encoder_;
  CreatedFiles created_;
};

}  // namespace

FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context, std::size_t job) {
  return FileJob(plan, context, job).Run();
}

}  // namespace yenc_cli
