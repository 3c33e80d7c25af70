#include "cli/sources/file_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "cli/options/output_names.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/result_messages.h"
#include "cli/reporting/shown_names.h"
#include "contract/yenc_encoder.h"

namespace yenc_cli {

std::string FilePlan::DescribeClassFailure(std::int32_t code, const std::string &destination,
                                           const std::string &writtenAt) const {
  if (code == yenc::kResultLastReadFailed) {
    if (Changed()) return kSourceChanged;
    if (std::string fewer = FewerBytesThanSize(source, label, size); !fewer.empty()) return fewer;
  }
  return DescribeFailure(code, source, destination, writtenAt);
}

namespace {

// Copies the source into the spool folder; the plan takes the copy's path and size.
void Spool(FilePlan &plan, int descriptor, const Options &options, SpoolFolder &spool, ProgressMeter &progress,
           std::size_t job) {
  const SpoolFolder::Copy copy = spool.Spool(descriptor, plan.name, options.maxSize, [&](const std::string &path) {
    progress.Copying(job, plan.label, path);
  });
  progress.Finished(job, 0);
  if (copy.path.empty()) {
    plan.problem = copy.problem;
    return;
  }
  plan.source = copy.path;
  plan.size = copy.size;
  plan.state = StateOf(copy.path);
}

// Fills in what the class opens, and the size and state.
void PlanSource(FilePlan &plan, const Options &options, bool inputClosed, SpoolFolder &spool, ProgressMeter &progress,
                std::size_t job) {
  plan.source = plan.path;
  if (plan.path == kStandardInput) {
    if (inputClosed) {
      plan.problem = "it is closed, so there is nothing to read (give yenc a file, or redirect standard input)";
      return;
    }
    Spool(plan, STDIN_FILENO, options, spool, progress, job);
    return;
  }
  struct stat status {};
  if (::stat(plan.path.c_str(), &status) != 0) {
    plan.problem = DescribeResult(yenc::kResultOpenFailed) + ": " + SystemReason(errno);
    return;
  }
  plan.mode = status.st_mode & 0777;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    plan.problem = "a device is not encoded, as it may never end (for part of one: head -c SIZE " + plan.label +
                   " | yenc --name NAME -)";
    return;
  }
  if (S_ISFIFO(status.st_mode) || (S_ISREG(status.st_mode) && status.st_size == 0)) {
    const int descriptor = ::open(plan.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      plan.problem = "source cannot be opened: " + SystemReason(errno);
      return;
    }
    Spool(plan, descriptor, options, spool, progress, job);
    ::close(descriptor);
    return;
  }
  plan.size = status.st_size;
  plan.state = StateFrom(status);
  if (S_ISREG(status.st_mode) && plan.name != BaseName(plan.path)) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::absolute(plan.path, error);
    plan.source = spool.Link(error ? plan.path : target.string(), plan.name, plan.problem);
  }
}

// The destination that an earlier file shares with `plan`, or whose older
// sets `plan` would remove with --force (and the other way round); empty when
// there is none. Told apart by names and part counts alone: two files of one
// name, or a file named as a part of another's set (NAME.3 beside NAME).
class ClaimedNames {
 public:
  std::string Shared(const FilePlan &plan, const std::string &outputFolder) {
    const std::string_view owner = PartOwner(plan.name);
    const bool shared = names_.contains(plan.name) || owners_.contains(plan.name) ||
                        (!owner.empty() && names_.contains(std::string(owner)));
    names_.insert(plan.name);
    if (!owner.empty()) owners_.insert(std::string(owner));
    return shared ? InFolder(outputFolder, OutputFileName(plan.name, 1, plan.partCount)) : "";
  }

 private:
  std::unordered_set<std::string> names_;
  std::unordered_set<std::string> owners_;  // NAME of every NAME.digits among names_
};

}  // namespace

std::vector<FilePlan> PlanFiles(const Options &options, bool inputClosed, SpoolFolder &spool, ProgressMeter &progress) {
  std::vector<FilePlan> plans;
  plans.reserve(options.files.size());
  ClaimedNames claimed;
  for (const std::string &path : options.files) {
    FilePlan plan;
    plan.path = path;
    plan.label = path == kStandardInput ? "standard input" : ShownName(path);
    plan.name = options.name.value_or(BaseName(path));
    if (!options.name && HoldsControlCharacter(plan.name)) {
      plan.problem = "the name holds a control character, which the encoded text cannot carry; "
                     "give the file another name with --name TEXT";
    } else {
      PlanSource(plan, options, inputClosed, spool, progress, plans.size());
    }
    if (options.partSize) plan.partCount = CountParts(plan.size, *options.partSize);
    if (!options.toStdout && plan.problem.empty()) plan.sharedDestination = claimed.Shared(plan, options.outputFolder);
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace yenc_cli
