/*
 * Prepares what a run needs before its first file: how progress is shown, the objects behind it,
 * and the output folder. Problems come back as text or as a flag, and the caller decides what
 * follows.
 */
#include "cli/running/run_setup.h"

#include <unistd.h>

#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/shown_names.h"
#include "cli/sources/folders.h"

namespace yenc_cli {

namespace {

ProgressStyle ProgressStyleOf(const Options &options) {
  // Text on the same terminal would be broken up by the progress line.
  const bool textOnTerminal = options.toStdout && ::isatty(STDOUT_FILENO) == 1;
  if (textOnTerminal) return ProgressStyle::kNone;
  // On a terminal the progress line is the default; quiet turns it off, unless progress was asked
  // for as well.
  if (::isatty(STDERR_FILENO) == 1) {
    return options.progress || !options.quiet ? ProgressStyle::kTerminal : ProgressStyle::kNone;
  }
  return options.progress ? ProgressStyle::kPlainLines : ProgressStyle::kNone;
}

}  // namespace

// Members are built in the order the class declares them, so watch_ comes last and is destroyed
// first: its thread has ended before the objects it refers to go.
RunBasics::RunBasics(const Options &options)
    : console(ProgressStyleOf(options), options.warnings),
      progress(console, options.lineLength),
      watch_(incomplete, console, progress) {}

std::string OutputFolderProblem(const std::string &folder) {
  if (folder.empty()) return "";
  const std::string problem = MakeFolders(folder);
  return problem.empty() ? "" : "output folder " + ShownName(folder) + ": " + problem;
}

bool ReportNotRemoved(const std::vector<IncompleteFiles::NotRemoved> &kept, Console &console) {
  for (const IncompleteFiles::NotRemoved &entry : kept) {
    console.Message("could not remove " + ShownName(entry.path) + ": " + SystemReason(entry.error));
  }
  return !kept.empty();
}

}  // namespace yenc_cli
