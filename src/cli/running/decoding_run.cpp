/*
 * Feeds the input files one after another to SetJoins, which reports the set that each belongs to.
 * Without --name a set is ended as soon as its decoder says the join is complete; sets still open
 * are ended after the last file. Ending a set moves its staged file into place when decoding and
 * adds one outcome to the totals, while failed_ gathers failures of files and sets alike.
 * RunDecoding prepares the host and plugin, then takes things down in a fixed order before it
 * works out the exit status.
 */
#include "cli/running/decoding_run.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>

#include "cli/interrupts/incomplete_files.h"
#include "cli/interrupts/signal_watch.h"
#include "cli/options/decoded_names.h"
#include "cli/outputs/decoded_outputs.h"
#include "cli/reporting/console.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/interop_warnings.h"
#include "cli/reporting/progress_meter.h"
#include "cli/reporting/result_messages.h"
#include "cli/running/encoder_plugin.h"
#include "cli/running/missing_parts.h"
#include "cli/running/plugin_location.h"
#include "cli/running/run_setup.h"
#include "cli/running/set_joins.h"
#include "cli/running/summary.h"
#include "contract/yenc_decoder.h"

namespace yenc_cli {

namespace {

constexpr int kAllGood = 0;
constexpr int kFailed = 1;

std::int64_t FileSize(const std::string &path) {
  struct stat status {};
  // A file that cannot be examined counts as 0 bytes, so it adds nothing to the progress total and
  // its failure is left to the join to report.
  return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

// The files that the run reads, which no output may replace.
FileIdentities Identities(const Options &options) {
  FileIdentities inputs;
  for (const std::string &file : options.files) {
    struct stat status {};
    // Device and inode identify the file itself, so another path or a link to the same file still
    // matches.
    if (::stat(file.c_str(), &status) == 0) inputs.insert({status.st_dev, status.st_ino});
  }
  return inputs;
}

// The set in messages: the name it is written under, else its first file.
std::string SetLabel(const DecodeSet &set) {
  const DecodedName decoded = NameOfDecoded(set.name);
  return decoded.name.empty() ? set.firstFile : decoded.name;
}

class DecodingRun {
 public:
  DecodingRun(const Options &options, Console &console, ProgressMeter &progress, IncompleteFiles &incomplete,
              StagingFolders &staging, emulated_host::Host &host, const emulated_host::RegisteredClass &decoderClass)
      : options_(options),
        console_(console),
        progress_(progress),
        incomplete_(incomplete),
        inputs_(Identities(options)),
        outputs_(options.outputFolder, options.force, inputs_, staging),
        joins_(host, decoderClass,
               options.mode == Mode::kDecode ? SetJoins::Stage([this] { return Stage(); }) : SetJoins::Stage()) {}

  void Run() {
    std::int64_t total = 0;
    // The total is needed before the first file starts. With files of 100 and 50 bytes it is 150,
    // and the second file starts with 100 done.
    for (const std::string &file : options_.files) total += FileSize(file);
    progress_.SetTotal(total);
    std::int64_t done = 0;
    for (const std::string &file : options_.files) {
      const std::int64_t bytes = FileSize(file);
      progress_.Starting(0, {file, 1, 1, total, done, bytes, ""});
      const auto start = std::chrono::steady_clock::now();
      const FileResult result = joins_.Add(file, bytes);
      if (result.set != nullptr) {
        // Adds up over the files of one set, which may be mixed with those of other sets: joins of
        // 0.2 s and 0.3 s give 0.5 s. The time spent ending the set is not included.
        result.set->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      progress_.Finished(0, bytes);
      done += bytes;
      Report(file, bytes, result);
      // With --name the run must see every file before it knows that they hold one set.
      if (result.set != nullptr && !options_.name && !result.set->ended && Complete(*result.set)) End(*result.set);
    }
    for (const auto &set : joins_.Sets()) {
      // Reached by sets that lack parts and, with --name, by each set, since none was ended in the
      // loop above.
      if (!set->ended) End(*set);
    }
  }

  const Totals &Outcome() const { return totals_; }
  bool AnyFailed() const { return failed_; }

 private:
  std::string Stage() {
    std::string problem;
    std::string path = outputs_.Staged(problem);
    // The same folder problem would come up for each set, so it is told once; the empty path
    // returned still signals the failure.
    if (!problem.empty() && !stagingProblemTold_) {
      console_.Message(problem);
      stagingProblemTold_ = true;
    }
    return path;
  }

  static bool Complete(const DecodeSet &set) { return set.join.decoder != nullptr && set.join.decoder->JoinComplete(); }

  void Report(const std::string &file, std::int64_t bytes, const FileResult &result) {
    // A repeated part is no failure: it gets a message below but leaves failed_ as it is.
    const bool passed = result.code == yenc::kResultOk || result.code == yenc::kResultPartRepeated;
    const std::string part = result.set != nullptr && result.part > 0
                                 ? "part " + std::to_string(result.part) + " of " + SetLabel(*result.set) + ": "
                                 : "";
    if (!passed) {
      failed_ = true;
      const std::string staged = result.set != nullptr ? result.set->join.staged : "";
      // The final path is named only when the set has a staged file; otherwise the failure is
      // described without a destination.
      const std::string destination = staged.empty() ? "" : outputs_.Final(SetLabel(*result.set));
      console_.Message(file + ": " + part + DescribeFailure(result.code, file, destination, staged));
      return;
    }
    if (result.repeat) console_.Message(file + ": " + part + "a repeat of a part given before, joined once");
    if (options_.mode != Mode::kTest || result.set == nullptr) return;
    const TextFacts facts{static_cast<double>(result.set->size), result.longestLine, bytes, result.crcDigits};
    for (const std::string &warning : TextWarnings(facts)) {
      console_.Warning(file, warning);
    }
  }

  // Each path through here adds exactly one outcome to the totals: Fail adds an empty one, success
  // a filled one.
  void End(DecodeSet &set) {
    const std::int32_t code = joins_.End(set);
    const std::string label = SetLabel(set);
    if (code == yenc::kResultJoinIncomplete) {
      // A whole block that failed was told by its file.
      if (set.whole && set.parts.empty()) return Fail();
      return Fail(label + ": " + MissingParts(set) + WrittenNothing());
    }
    if (code != yenc::kResultOk) {
      return Fail(label + ": " + DescribeFailure(code, set.firstFile, "") + WrittenNothing());
    }
    if (options_.mode == Mode::kDecode) {
      // Placing comes before the totals, so a set counts as encoded only once its file has its
      // final name.
      if (const std::string problem = Place(set); !problem.empty()) return Fail(label + ": " + problem);
    }
    const FileOutcome outcome{.encoded = true,
                              .parts = static_cast<std::int64_t>(set.parts.size()),
                              .bytesIn = set.textBytes,
                              .bytesOut = set.size,
                              .seconds = set.seconds};
    totals_.Add(outcome);
    if (options_.verbose) console_.Message(FileLine(label, outcome));
  }

  // Moves the set's file to its name; empty when it is there.
  std::string Place(const DecodeSet &set) {
    std::string name;
    if (options_.name) {
      // The count is final here, because with --name no set is ended before all files have been
      // added.
      if (joins_.Sets().size() > 1) {
        return "--name names one set, but the files hold " + std::to_string(joins_.Sets().size()) + WrittenNothing();
      }
      name = *options_.name;
    } else {
      const DecodedName decoded = NameOfDecoded(set.name);
      if (!decoded.problem.empty()) return decoded.problem + WrittenNothing();
      name = decoded.name;
    }
    const std::string final = outputs_.Final(name);
    // Catches two sets of this run that lead to the same path. The check on disk would not do with
    // --force, where the second set would replace the first.
    if (!placed_.insert(final).second) {
      return DescribeResult(yenc::kResultDestinationExists) + " (" + final + "), also the output of an earlier set" +
             WrittenNothing();
    }
    Placement placement;
    {
      // The guard covers just the move and is released before any message is written.
      const auto settling = incomplete_.Settling();
      placement = outputs_.Place(set.join.staged, final);
    }
    // The call stands on the left of the "or" so that it runs, and reports what was kept, even
    // when failed_ is already true.
    failed_ = ReportNotRemoved(placement.kept, console_) || failed_;
    return placement.problem.empty() ? "" : placement.problem + WrittenNothing();
  }

  std::string WrittenNothing() const { return options_.mode == Mode::kDecode ? "; nothing written" : ""; }

  void Fail(const std::string &message = "") {
    if (!message.empty()) console_.Message(message);
    failed_ = true;
    totals_.Add(FileOutcome{});
  }

  const Options &options_;
  Console &console_;
  ProgressMeter &progress_;
  IncompleteFiles &incomplete_;
  // Must be declared before outputs_, whose constructor receives it: members are initialised in
  // the order of declaration.
  const FileIdentities inputs_;
  DecodedOutputs outputs_;
  SetJoins joins_;
  std::set<std::string> placed_;
  Totals totals_;
  bool failed_ = false;
  bool stagingProblemTold_ = false;
};

}  // namespace

int RunDecoding(const Options &options) {
  RunBasics basics(options);
  Console &console = basics.console;
  if (options.mode == Mode::kDecode) {
    // Checked before the plugin is loaded, so an unusable output folder ends the run before any
    // input is decoded.
    if (const std::string problem = OutputFolderProblem(options.outputFolder); !problem.empty()) {
      console.Message(problem);
      return kFailed;
    }
  }
  emulated_host::Host host;
  const std::string pluginPath = PluginPath(options.pluginPath);
  const EncoderPlugin plugin = LoadEncoderPlugin(host, pluginPath, true);
  if (!plugin.problem.empty()) {
    console.Message(plugin.problem);
    return kFailed;
  }
  const auto start = std::chrono::steady_clock::now();
  StagingFolders staging(basics.incomplete, console);
  // Held in an optional so that it can be destroyed at a chosen point below, while staging and
  // host still exist.
  std::optional<DecodingRun> run;
  run.emplace(options, console, basics.progress, basics.incomplete, staging, host, *plugin.decoderClass);
  run->Run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  console.ClearProgress();
  // The results are copied out now, because the reset below destroys the object that holds them.
  const Totals totals = run->Outcome();
  const bool setFailed = run->AnyFailed();
  // The decoder objects go before the host looks for what was not released.
  run.reset();
  // The single "|" evaluates all operands, so the staging folders are removed and leftovers
  // reported even after a set has failed; "||" would skip that.
  const bool failed = setFailed | ReportNotRemoved(staging.Remove(), console) | staging.SweepFailed();
  const std::vector<std::string> problems = host.Problems();
  for (const std::string &problem : problems) console.Message("the plugin broke a rule of the host: " + problem);
  if (!options.quiet) console.Message(DecodingSummaryLine(totals, seconds, options.mode == Mode::kTest));
  // A broken host rule gives exit status 1 even when each set was joined.
  return !failed && problems.empty() ? kAllGood : kFailed;
}

}  // namespace yenc_cli
