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
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/result_messages.h"
#include "cli/reporting/shown_names.h"
#include "cli/sources/folders.h"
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
  const SpoolFolder::Copy copy = spool.Spool(descriptor, plan.name, options.maxSize,
                                             [&](const std::string &path) { progress.Copying(job, plan.label, path); });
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

// A file given, or found under a folder given with -r.
struct Source {
  std::string path;
  std::string outputFolder;  // where its outputs go
  std::string problem;       // a folder below that cannot be read
};

// With -r, a folder's own name and the folders below it, under the output
// folder: "photos/2024" of the folder "photos" in out/ gives out/photos/2024.
std::string MirroredFolder(const std::string &outputFolder, const std::string &given, const std::string &subfolder) {
  const std::string own = BaseName(given);
  std::string folder = outputFolder;
  for (const std::string &part : {own == "." || own == ".." || own == "/" ? std::string() : own, subfolder}) {
    if (part.empty()) continue;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += part;
  }
  return folder;
}

bool IsFolder(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<Source> ListSources(const Options &options) {
  std::vector<Source> sources;
  for (const std::string &path : options.files) {
    if (!options.recursive || path == kStandardInput || !IsFolder(path)) {
      sources.push_back({path, options.outputFolder, ""});
      continue;
    }
    for (FoundFile &found : RegularFilesUnder(path)) {
      sources.push_back({std::move(found.path), MirroredFolder(options.outputFolder, path, found.subfolder),
                         std::move(found.problem)});
    }
  }
  return sources;
}

bool EndsInYenc(const std::string &path) { return path != kStandardInput && path.ends_with(".yenc"); }

// A warning of what decoders reject; with --usenet the file's problem instead.
void Warn(FilePlan &plan, const Options &options, const char *warning) {
  if (!options.usenet) plan.warnings.emplace_back(warning);
  else if (plan.problem.empty()) plan.problem = AsUsenetError(warning);
}

// The destination that an earlier file shares with `plan`, or whose older
// sets `plan` would remove with --force (and the other way round); empty when
// there is none. Told apart by names and part counts alone: two files of one
// name, or a file named as a part of another's set (NAME.3 beside NAME).
class ClaimedNames {
 public:
  std::string Shared(const FilePlan &plan) {
    // Keyed by the folder and the name: a byte that no path holds parts them.
    const std::string key = plan.outputFolder + '\0' + plan.name;
    const std::string_view owner = PartOwner(plan.name);
    const std::string ownerKey = plan.outputFolder + '\0' + std::string(owner);
    const bool shared = names_.contains(key) || owners_.contains(key) || (!owner.empty() && names_.contains(ownerKey));
    names_.insert(key);
    if (!owner.empty()) owners_.insert(ownerKey);
    return shared ? InFolder(plan.outputFolder, OutputFileName(plan.name, 1, plan.partCount)) : "";
  }

 private:
  std::unordered_set<std::string> names_;
  std::unordered_set<std::string> owners_;  // NAME of every NAME.digits among names_
};

}  // namespace

std::vector<FilePlan> PlanFiles(const Options &options, bool inputClosed, SpoolFolder &spool, ProgressMeter &progress) {
  const std::vector<Source> sources = ListSources(options);
  std::vector<FilePlan> plans;
  plans.reserve(sources.size());
  ClaimedNames claimed;
  for (const Source &given : sources) {
    FilePlan plan;
    plan.path = given.path;
    plan.label = given.path == kStandardInput ? "standard input" : ShownName(given.path);
    plan.name = options.name.value_or(BaseName(given.path));
    plan.outputFolder = given.outputFolder;
    if (!given.problem.empty()) {
      plan.problem = given.problem;
    } else if (!options.force && EndsInYenc(given.path)) {
      plan.skipped = true;
      plan.warnings.emplace_back("already ends in .yenc, skipped (-f encodes it all the same)");
      plans.push_back(std::move(plan));
      continue;
    } else if (!options.name && HoldsControlCharacter(plan.name)) {
      plan.problem =
          "the name holds a control character, which the encoded text cannot carry; "
          "give the file another name with --name TEXT";
    } else {
      PlanSource(plan, options, inputClosed, spool, progress, plans.size());
    }
    if (plan.problem.empty() && plan.size == 0) Warn(plan, options, kEmptySourceWarning);
    if (plan.problem.empty() && HoldsNonAscii(plan.name)) Warn(plan, options, kNonAsciiNameWarning);
    if (options.partSize) plan.partCount = CountParts(plan.size, *options.partSize);
    if (!options.toStdout && plan.problem.empty()) {
      plan.sharedDestination = claimed.Shared(plan);
      if (given.outputFolder != options.outputFolder) {
        if (const std::string problem = MakeFolders(given.outputFolder); !problem.empty()) {
          plan.problem = "output folder " + ShownName(given.outputFolder) + " cannot be made: " + problem;
        }
      }
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace yenc_cli
