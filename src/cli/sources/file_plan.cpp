#include "cli/sources/file_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "cli/reporting/failure_reasons.h"
#include "cli/options/output_names.h"
#include "contract/yenc_encoder.h"

namespace yenc_cli {

std::string FilePlan::DescribeClassFailure(std::int32_t code, const std::string &destination) const {
  if (code == yenc::kResultLastReadFailed && Changed()) return kSourceChanged;
  return DescribeFailure(code, source, destination);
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
}

// Fills in what the class opens, and the size and state.
void PlanSource(FilePlan &plan, const Options &options, SpoolFolder &spool, ProgressMeter &progress,
                std::size_t job) {
  plan.source = plan.path;
  if (plan.path == kStandardInput) {
    Spool(plan, STDIN_FILENO, options, spool, progress, job);
    return;
  }
  struct stat status {};
  // A file that cannot be looked at is left to the class, which says what is wrong with it.
  if (::stat(plan.path.c_str(), &status) != 0) return;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    plan.problem = "a device is not encoded, as it may never end (for part of one: head -c SIZE " + plan.path +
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

}  // namespace

std::vector<FilePlan> PlanFiles(const Options &options, SpoolFolder &spool, ProgressMeter &progress) {
  std::vector<FilePlan> plans;
  plans.reserve(options.files.size());
  std::unordered_set<std::string> claimed;
  for (const std::string &path : options.files) {
    FilePlan plan;
    plan.path = path;
    plan.label = path == kStandardInput ? "standard input" : path;
    plan.name = options.name.value_or(BaseName(path));
    if (!options.name && HoldsControlCharacter(plan.name)) {
      plan.problem = "the name holds a control character, which the encoded text cannot carry; "
                     "give the file another name with --name TEXT";
    } else {
      PlanSource(plan, options, spool, progress, plans.size());
    }
    // With a size unknown, the class itself will say what is wrong with the file.
    if (options.partSize && plan.size) plan.partCount = CountParts(*plan.size, *options.partSize);
    if (!options.toStdout && plan.problem.empty()) {
      plan.destinations = OutputNames(options.outputFolder, plan.name, plan.partCount);
      for (const std::string &destination : plan.destinations) {
        if (!claimed.insert(destination).second && plan.sharedDestination.empty()) {
          plan.sharedDestination = destination;
        }
      }
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace yenc_cli
