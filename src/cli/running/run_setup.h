// What every run sets up alike before its files: standard error with its
// progress line, the list of incomplete files that an interrupt removes and
// the signal watch that does it, and the output folder.
#pragma once

#include <string>
#include <vector>

#include "cli/interrupts/incomplete_files.h"
#include "cli/interrupts/signal_watch.h"
#include "cli/options/options.h"
#include "cli/reporting/console.h"
#include "cli/reporting/progress_meter.h"

namespace yenc_cli {

class RunBasics {
 public:
  // Blocks the ending signals first, before the signal watch or any other thread starts.
  explicit RunBasics(const Options &options);

 private:
  struct SignalsBlocked {
    SignalsBlocked() { BlockEndingSignals(); }
  } blocked_;

 public:
  Console console;
  IncompleteFiles incomplete;
  ProgressMeter progress;

 private:
  const SignalWatch watch_;
};

// The output folder is made, or found wanting, once, rather than failing
// every file alike; empty when it is there.
std::string OutputFolderProblem(const std::string &folder);

// Each in a message; true when there was any.
bool ReportNotRemoved(const std::vector<IncompleteFiles::NotRemoved> &kept, Console &console);

}  // namespace yenc_cli
