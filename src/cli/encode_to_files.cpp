#include "cli/encode_to_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/failure_reasons.h"
#include "cli/result_messages.h"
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

// The files of one set that this run has created, removed again on failure.
class CreatedFiles {
 public:
  void Add(const std::string &path) { paths_.push_back(path); }

  // Adds the destination of a failed call when the call left it behind; the
  // caller knows that it was free when the call began.
  void AddIfLeft(const std::string &path) {
    if (Taken(path)) paths_.push_back(path);
  }

  std::int64_t Bytes() const {
    std::int64_t bytes = 0;
    for (const std::string &path : paths_) bytes += FileSize(path);
    return bytes;
  }

  // Removes them all; the words for the message that says so.
  std::string RemoveAll() {
    std::size_t kept = 0;
    for (const std::string &path : paths_) {
      if (::unlink(path.c_str()) != 0) ++kept;
    }
    std::string text;
    if (paths_.size() == 1) {
      text = (kept == 0 ? "; removed " : "; could not remove ") + paths_.front();
    } else if (paths_.size() > 1) {
      text = "; removed the " + std::to_string(paths_.size()) + " files of the set written so far";
      if (kept != 0) text += ", except " + std::to_string(kept) + " that could not be removed";
    }
    paths_.clear();
    return text;
  }

 private:
  std::vector<std::string> paths_;
};

class FileJob {
 public:
  FileJob(const FilePlan &plan, EncodingContext &context)
      : plan_(plan), context_(context), encoder_(context.host, context.yencClass) {
    encoder_.SetLineLength(context.lineLength);
  }

  FileOutcome Run() {
    if (!plan_.sharedDestination.empty()) {
      return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.path, plan_.sharedDestination) +
                  ", also the output of an earlier file");
    }
    if (!context_.partSize) return RunWhole();
    if (!plan_.size) return RunPartsOfUnknownFile();
    return plan_.WholeFile() ? RunWhole() : RunParts();
  }

 private:
  FileOutcome RunWhole() {
    const std::string &destination = plan_.destinations.front();
    auto source = context_.host.NewFolderItem(plan_.path);
    auto target = context_.host.NewFolderItem(destination);
    // A link that leads nowhere passes the class's test of existence but not
    // the creation; it is the user's and must not be removed.
    const bool wasFree = !Taken(destination);
    context_.progress.Starting(plan_.path, 1, 1);
    const bool encoded = encoder_.EncodeToFile(source.Object(), target.Object());
    const std::int32_t code = encoder_.LastError();
    if (!encoded || code != yenc::kResultOk) {
      if (wasFree && (encoded || code == yenc::kResultDestinationNotWritten)) created_.AddIfLeft(destination);
      return Fail(DescribeFailure(code, plan_.path, destination));
    }
    created_.Add(destination);
    context_.progress.Advanced(plan_.size.value_or(0));
    return Succeed(1);
  }

  FileOutcome RunParts() {
    // No set is ever written half over older files.
    for (const std::string &destination : plan_.destinations) {
      if (Taken(destination)) return Fail(DescribeFailure(yenc::kResultDestinationExists, plan_.path, destination));
    }
    auto source = context_.host.NewFolderItem(plan_.path);
    if (!encoder_.BeginMultiPart(source.Object(), *context_.partSize)) {
      return Fail(DescribeFailure(encoder_.LastError(), plan_.path, ""));
    }
    const std::int64_t parts = static_cast<std::int64_t>(plan_.destinations.size());
    for (std::int64_t part = 1; part <= parts; ++part) {
      const std::string &destination = plan_.destinations[static_cast<std::size_t>(part - 1)];
      if (encoder_.PartsDone()) return EndEarly(kChanged);
      context_.progress.Starting(plan_.path, part, parts);
      auto target = context_.host.NewFolderItem(destination);
      const bool encoded = encoder_.EncodePartToFile(target.Object());
      const std::int32_t code = encoder_.LastError();
      if (!encoded || code != yenc::kResultOk) {
        if (encoded || code == yenc::kResultDestinationNotWritten) created_.AddIfLeft(destination);
        return EndEarly(DescribeFailure(code, plan_.path, destination));
      }
      created_.Add(destination);
      context_.progress.Advanced(PartBytes(part, parts));
    }
    if (!encoder_.PartsDone()) return EndEarly(kChanged);
    encoder_.EndMultiPart();
    return Succeed(parts);
  }

  // The file could not be looked at beforehand; the class says why. Should it
  // open the file after all, the file appeared meanwhile and its parts are unknown.
  FileOutcome RunPartsOfUnknownFile() {
    auto source = context_.host.NewFolderItem(plan_.path);
    if (!encoder_.BeginMultiPart(source.Object(), *context_.partSize)) {
      return Fail(DescribeFailure(encoder_.LastError(), plan_.path, ""));
    }
    return EndEarly(kChanged);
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
    context_.console.Message(plan_.path + ": " + problem + created_.RemoveAll());
    return {};
  }

  FileOutcome Succeed(std::int64_t parts) {
    return {.encoded = true, .parts = parts, .bytesIn = plan_.size.value_or(0), .bytesOut = created_.Bytes()};
  }

  static constexpr const char *kChanged = "the file changed while it was being encoded";

  const FilePlan &plan_;
  EncodingContext &context_;
  YEncEncoderObject encoder_;
  CreatedFiles created_;
};

}  // namespace

FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context) { return FileJob(plan, context).Run(); }

}  // namespace yenc_cli
