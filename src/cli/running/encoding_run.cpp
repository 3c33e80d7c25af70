/*
 * Takes a run from its options to an exit status. Checks that need no plugin come first and end
 * the run early; then the files are planned, and each plan gets one outcome at the same index.
 * Encoding goes through one stream in order or through the job pool, and both ways wrap each file
 * in EncodeFile. Clean-up follows once the encoding has ended, and a failure there, or a broken
 * host rule, makes the status 1 even when every file was encoded.
 */
#include "cli/running/encoding_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "cli/interrupts/incomplete_files.h"
#include "cli/interrupts/signal_watch.h"
#include "cli/outputs/staging_folder.h"
#include "cli/reporting/console.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/progress_meter.h"
#include "cli/reporting/shown_names.h"
#include "cli/running/encode_to_files.h"
#include "cli/running/encode_to_stream.h"
#include "cli/running/encoder_plugin.h"
#include "cli/running/job_pool.h"
#include "cli/running/plugin_location.h"
#include "cli/running/run_setup.h"
#include "cli/running/summary.h"
#include "cli/sources/file_plan.h"
#include "cli/sources/folders.h"
#include "cli/sources/spool_folder.h"

namespace yenc_cli {

namespace {

constexpr int kAllEncoded = 0;
constexpr int kFailed = 1;

// One file, with what is to be said of it before and after.
template <typename Encode>
FileOutcome EncodeFile(const FilePlan &plan, const Options &options, Console &console, Encode encode) {
  for (const std::string &warning : plan.warnings) console.Warning(plan.label, warning);
  // The warnings have been shown by now, so a skipped file still gets them; its time stays 0.
  if (plan.skipped) return {.skipped = true};
  const auto start = std::chrono::steady_clock::now();
  FileOutcome outcome = encode();
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The time is filled in before this, since FileLine is given the whole outcome.
  if (outcome.encoded && options.verbose) console.Message(FileLine(plan.label, outcome));
  return outcome;
}

// Every plan counts with the size it holds, a skipped one too.
std::int64_t TotalSize(const std::vector<FilePlan> &plans) {
  std::int64_t total = 0;
  for (const FilePlan &plan : plans) total += plan.size;
  return total;
}

FileIdentities SourceIdentities(const std::vector<FilePlan> &plans) {
  FileIdentities sources;
  for (const FilePlan &plan : plans) {
    // Device and inode together name a file whatever path led to it; a plan without a state has
    // neither to give.
    if (plan.state) sources.insert({plan.state->device, plan.state->inode});
  }
  return sources;
}

unsigned JobCount(const Options &options) {
  if (options.jobs != 0) return options.jobs;
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the number is unknown, and a run needs at least one
  // worker.
  return processors != 0 ? processors : 1;
}

// The objects beyond one for each file under way at once, which files in parts
// take for their other parts: with -c the files go one after another.
unsigned SpareWorkers(const Options &options, std::size_t files) {
  const unsigned jobs = JobCount(options);
  const std::size_t busy = options.toStdout ? 1 : std::max<std::size_t>(files, 1);
  // With 8 jobs, 3 files leave 5 spare, and 20 files leave none: min caps the busy ones at 8, so
  // the unsigned subtraction cannot wrap. With -c, 8 jobs leave 7 however many files there are.
  return jobs - static_cast<unsigned>(std::min<std::size_t>(jobs, busy));
}

// Every file in command-line order, so that the text comes out the same every
// time. A file counts as encoded once all its text is out; when standard
// output fails, the file under way and those not reached stay failed.
void EncodeAllToStream(const std::vector<FilePlan> &plans, const Options &options, EncodingContext &context,
                       std::vector<FileOutcome> &outcomes) {
  OutputStream output(STDOUT_FILENO);
  for (std::size_t index = 0; index < plans.size() && output.Healthy(); ++index) {
    outcomes[index] = EncodeFile(plans[index], options, context.console,
                                 [&] { return EncodeToStream(plans[index], context, output, index); });
  }
  if (output.Healthy()) return;
  // EPIPE means that the reader closed its end of the pipe, so this is passed on as an
  // interruption by SIGPIPE.
  if (output.Error() == EPIPE) EndInterrupted(SIGPIPE, context.incomplete, context.console);
  context.console.Message("standard output cannot be written: " + SystemReason(output.Error()));
}

}  // namespace

int RunEncoding(const Options &options, const ClosedStreams &closed) {
  RunBasics basics(options);
  Console &console = basics.console;
  IncompleteFiles &incomplete = basics.incomplete;
  ProgressMeter &progress = basics.progress;
  // The same finding ends the run under the usenet option and is only a warning without it.
  if (const std::optional<std::string> warning = LineLengthWarning(options.lineLength)) {
    if (options.usenet) {
      console.Message("--line-length: " + AsUsenetError(*warning));
      return kFailed;
    }
    console.Warning("--line-length", *warning);
  }
  if (const std::string problem = OutputFolderProblem(options.outputFolder); !problem.empty()) {
    console.Message(problem);
    return kFailed;
  }
  if (options.toStdout && closed.output) {
    console.Message("standard output is closed, so the encoded text has nowhere to go (redirect it, or use -o DIR)");
    return kFailed;
  }

  // Declared before plugin, so that it is destroyed after the library that was loaded with it.
  emulated_host::Host host;
  const std::string pluginPath = PluginPath(options.pluginPath);
  // Without verify no decoder is looked for, and the null decoderClass goes on into the context as
  // the sign for that.
  const EncoderPlugin plugin = LoadEncoderPlugin(host, pluginPath, options.verify);
  if (!plugin.problem.empty()) {
    console.Message(plugin.problem);
    return kFailed;
  }

  // Started after the plugin is loaded, so the seconds in the summary cover planning, encoding and
  // clean-up, but not loading.
  const auto start = std::chrono::steady_clock::now();
  SpoolFolder spool(incomplete);
  StagingFolders staging(incomplete, console);
  const std::vector<FilePlan> plans = PlanFiles(options, closed.input, spool, progress);
  const FileIdentities sources = SourceIdentities(plans);
  progress.SetTotal(TotalSize(plans));
  WorkerShare workers(JobCount(options), SpareWorkers(options, plans.size()));
  // The context refers to locals of this function, such as workers, staging and sources, so they
  // must outlive all encoding; both branches below return only when their work has ended.
  EncodingContext context{host,
                          *plugin.yencClass,
                          options.lineLength,
                          options.partSize,
                          options.parts,
                          workers,
                          options.force,
                          options.usenet,
                          plugin.decoderClass,
                          console,
                          progress,
                          incomplete,
                          staging,
                          sources};
  // Sized once before any thread starts: each job writes only the element at its own index, so no
  // lock is needed, and growing the vector meanwhile would break that.
  std::vector<FileOutcome> outcomes(plans.size());
  if (options.toStdout) {
    EncodeAllToStream(plans, options, context, outcomes);
  } else {
    // Every file to be encoded is announced before the first job starts, and one Done answers it
    // when EncodeToFiles returns, whether the file was encoded or not. A skipped plan gets neither
    // call, because EncodeFile returns before it reaches the lambda.
    for (const FilePlan &plan : plans) {
      if (!plan.skipped) staging.Expect(plan.outputFolder);
    }
    RunJobs(plans.size(), JobCount(options), [&](std::size_t index) {
      outcomes[index] = EncodeFile(plans[index], options, console, [&] {
        FileOutcome outcome = EncodeToFiles(plans[index], context, index);
        staging.Done(plans[index].outputFolder);
        return outcome;
      });
    });
  }
  // The single | evaluates all three operands; || would stop at the first true one and could leave
  // a clean-up undone or unreported.
  const bool cleanUpFailed =
      ReportNotRemoved(staging.Remove(), console) | ReportNotRemoved(spool.Clear(), console) | staging.SweepFailed();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The progress display is cleared before the closing messages are written.
  console.ClearProgress();

  Totals totals;
  for (const FileOutcome &outcome : outcomes) totals.Add(outcome);
  // Anything the plugin did against the host's rules is a fault of the plugin
  // that the output alone might not show.
  const std::vector<std::string> problems = host.Problems();
  for (const std::string &problem : problems) console.Message("the plugin broke a rule of the host: " + problem);
  // The quiet option holds back the summary only; broken host rules are told above in any case.
  if (!options.quiet) console.Message(SummaryLine(totals, seconds));
  const bool allEncoded = totals.failed == 0 && !totals.cleanUpFailed && !cleanUpFailed && problems.empty();
  return allEncoded ? kAllEncoded : kFailed;
}

}  // namespace yenc_cli
