/*
 * Turns ending signals into an orderly end of the program. The signals are blocked and arrive
 * through a signalfd, on which a thread of its own polls, together with an eventfd that the
 * destructor writes to stop it. The same thread redraws the progress line between events.
 * BlockEndingSignals has to run before other threads start, since they inherit its mask.
 */
#include "cli/signal_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace yenc_cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kRedrawMilliseconds = 100;

// The ending signals that the program was not started with ignored.
sigset_t WatchedSignals() {
  // A signal ignored from the start stays ignored, as SIGHUP does under nohup.
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

void BlockEndingSignals() {
  const sigset_t set = WatchedSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalWatch::SignalWatch(IncompleteFiles &incomplete, Console &console, ProgressMeter &progress)
    : incomplete_(incomplete), console_(console), progress_(progress) {
  const sigset_t set = WatchedSignals();
  signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  // Without both descriptors no thread is started, and the signals are unblocked so that they
  // still end the program.
  if (signals_ < 0 || stop_ < 0) {
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // Any nonzero count makes the eventfd readable; the write is repeated only when a signal
    // interrupted it.
    while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (signals_ >= 0) ::close(signals_);
  if (stop_ >= 0) ::close(stop_);
}

void SignalWatch::Watch() {
  pollfd watched[] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    // Wakes every 100 ms while a progress line is shown, else sleeps until a descriptor is ready.
    const int ready = ::poll(watched, 2, progress_.Shown() ? kRedrawMilliseconds : -1);
    if (ready < 0 && errno != EINTR) {
      // No more watching: a signal is taken by this thread and ends the program as by default.
      const sigset_t set = WatchedSignals();
      ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents != 0) {
      signalfd_siginfo received{};
      if (::read(signals_, &received, sizeof received) == sizeof received) {
        EndInterrupted(static_cast<int>(received.ssi_signo), incomplete_, console_);
      }
    }
    progress_.Redraw();
  }
}

// Does not return. The files are removed before the message, which tells how many went, and the
// exit status follows the shell's custom: SIGINT, number 2, gives 130.
void EndInterrupted(int signal, IncompleteFiles &incomplete, Console &console) {
  const std::size_t removed = incomplete.RemoveAllForGood();
  const char *abbreviation = ::sigabbrev_np(signal);
  std::string text = "interrupted by SIG" + std::string(abbreviation != nullptr ? abbreviation : "?");
  if (removed == 1) text += "; removed the 1 file of a set that was not complete";
  if (removed > 1) text += "; removed the " + std::to_string(removed) + " files of sets that were not complete";
  console.Message(text);
  // Nothing else is to be done: the buffered output is incomplete anyway.
  ::_exit(128 + signal);
}

}  // namespace yenc_cli
