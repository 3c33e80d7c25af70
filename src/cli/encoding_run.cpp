/*
 * Runs a whole encoding command and turns it into an exit status. The output folder and the plugin
 * are checked first, and a problem with either ends the run before any file is planned. Plans and
 * outcomes are vectors of equal length matched by index, filled in order for standard output and
 * by pooled jobs otherwise. The outcomes are then added up, and the status is 0 only when no file
 * failed, the output was written and the host recorded no problem.
 */
#include "cli/encoding_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "cli/encode_to_files.h"
#include "cli/encode_to_stream.h"
#include "cli/encoder_plugin.h"
#include "cli/file_plan.h"
#include "cli/job_pool.h"
#include "cli/plugin_location.h"
#include "cli/progress_meter.h"
#include "cli/summary.h"

namespace yenc_cli {

namespace {

constexpr int kAllEncoded = 0;
constexpr int kFailed = 1;

// The output folder is looked at once, rather than failing every file alike.
std::string OutputFolderProblem(const std::string &folder) {
  if (folder.empty()) return "";
  struct stat status {};
  // stat follows symbolic links, so a link to a folder passes the S_ISDIR test below.
  if (::stat(folder.c_str(), &status) != 0) {
    return "output folder " + folder + ": " + std::system_category().message(errno);
  }
  if (!S_ISDIR(status.st_mode)) return "output folder " + folder + ": not a folder";
  return "";
}

std::int64_t TotalSize(const std::vector<FilePlan> &plans) {
  std::int64_t total = 0;
  // A file of unknown size adds nothing here, just as EncodeToStream advances the meter by 0 for
  // it, so total and progress agree.
  for (const FilePlan &plan : plans) total += plan.size.value_or(0);
  return total;
}

unsigned JobCount(const Options &options) {
  if (options.jobs != 0) return options.jobs;
  // hardware_concurrency may return 0 when the number cannot be told; one job is used then.
  const unsigned processors = std::thread::hardware_concurrency();
  return processors != 0 ? processors : 1;
}

// Every file in command-line order, so that the text comes out the same every
// time. False when standard output could not take it all; the files not
// reached then stay failed.
bool EncodeAllToStream(const std::vector<FilePlan> &plans, EncodingContext &context, std::vector<FileOutcome> &outcomes) {
  OutputStream output(stdout);
  for (std::size_t index = 0; index < plans.size() && output.Healthy(); ++index) {
    outcomes[index] = EncodeToStream(plans[index], context, output);
  }
  // Text may still sit in stdio's buffer, so a full disk can show up only at this flush. After a
  // failed write the flush is skipped and the stream's own error is reported.
  const int error = !output.Healthy() ? output.Error() : std::fflush(stdout) != 0 ? errno : 0;
  if (error == 0) return true;
  context.console.Message("standard output cannot be written: " + std::system_category().message(error));
  return false;
}

}  // namespace

int RunEncoding(const Options &options) {
  Console console(!options.quiet && ::isatty(STDERR_FILENO) == 1);
  if (const std::string problem = OutputFolderProblem(options.outputFolder); !problem.empty()) {
    console.Message(problem);
    return kFailed;
  }

  emulated_host::Host host;
  const std::string pluginPath = PluginPath(options.pluginPath);
  const EncoderPlugin plugin = LoadEncoderPlugin(host, pluginPath);
  if (!plugin.problem.empty()) {
    console.Message(plugin.problem);
    return kFailed;
  }

  // The clock starts once the plugin is loaded, so the seconds cover planning and encoding only.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<FilePlan> plans = PlanFiles(options);
  ProgressMeter progress(console, TotalSize(plans));
  EncodingContext context{host, *plugin.yencClass, options.lineLength, options.partSize, console, progress};
  // Sized before any job starts: each job assigns only the element of its own index and the vector
  // does not grow meanwhile, so no lock is needed.
  std::vector<FileOutcome> outcomes(plans.size());
  bool outputWritten = true;
  if (options.toStdout) {
    outputWritten = EncodeAllToStream(plans, context, outcomes);
  } else {
    RunJobs(plans.size(), JobCount(options),
            [&](std::size_t index) { outcomes[index] = EncodeToFiles(plans[index], context); });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  console.ClearProgress();

  Totals totals;
  for (const FileOutcome &outcome : outcomes) totals.Add(outcome);
  // Anything the plugin did against the host's rules is a fault of the plugin
  // that the output alone might not show.
  const std::vector<std::string> problems = host.Problems();
  for (const std::string &problem : problems) console.Message("the plugin broke a rule of the host: " + problem);
  if (!options.quiet) console.Message(SummaryLine(totals, seconds));
  return totals.failed == 0 && outputWritten && problems.empty() ? kAllEncoded : kFailed;
}

}  // namespace yenc_cli
