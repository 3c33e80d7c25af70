// SIGINT, SIGTERM, SIGHUP and SIGPIPE end a run as gzip ends one: the files
// of every set that is not complete are removed, with the spooled copies, the
// program says "interrupted" (except for SIGPIPE, whose reader has gone), and
// it exits with 128 + the signal's number.
//
// No handler runs: the signals are blocked in every thread and read from a
// signalfd by a thread of its own. The other threads may be anywhere, inside
// the plugin too, about to create a file: they are stopped first, then the
// files are removed. A signal that was ignored when the program started
// stays ignored, as the shell meant it (nohup, background jobs).
#pragma once

#include <signal.h>

#include <thread>

#include "cli/interrupts/incomplete_files.h"
#include "cli/reporting/console.h"
#include "cli/reporting/progress_meter.h"

namespace yenc_cli {

// Blocks the signals in the calling thread, and so in every thread started
// from it afterwards: call it before any thread starts.
void BlockEndingSignals();

class SignalWatch {
 public:
  // Watches on its own thread, ending the run when a signal comes; while
  // progress is shown, it redraws it about ten times a second. Should no
  // signalfd be had, the signals are unblocked again and end the program
  // as they would have without this.
  SignalWatch(IncompleteFiles &incomplete, Console &console, ProgressMeter &progress);
  SignalWatch(const SignalWatch &) = delete;
  SignalWatch &operator=(const SignalWatch &) = delete;
  ~SignalWatch();

 private:
  void Watch();

  IncompleteFiles &incomplete_;
  Console &console_;
  ProgressMeter &progress_;
  int signals_ = -1;
  int stop_ = -1;
  std::thread thread_;
};

// Stops every other thread, removes every incomplete file, says so unless the
// signal is SIGPIPE, and ends the process with 128 + signal.
[[noreturn]] void EndInterrupted(int signal, IncompleteFiles &incomplete, Console &console);

}  // namespace yenc_cli
