#include "cli/interrupts/signal_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cli/interrupts/thread_freeze.h"

namespace yenc_cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kRedrawMilliseconds = 100;

// The ending signals that the program was not started with ignored.
sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&set, signal);
  }
  return set;
}

// A line put together in place.
class FixedText {
 public:
  FixedText &operator<<(const char *part) {
    while (*part != '\0' && used_ < sizeof bytes_) bytes_[used_++] = *part++;
    return *this;
  }

  FixedText &operator<<(std::size_t number) {
    char digits[24];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0 && used_ < sizeof bytes_) bytes_[used_++] = digits[--count];
    return *this;
  }

  void WriteTo(int descriptor) const {
    for (std::size_t done = 0; done < used_;) {
      const ssize_t written = ::write(descriptor, bytes_ + done, used_ - done);
      if (written <= 0 && errno != EINTR) return;
      if (written > 0) done += static_cast<std::size_t>(written);
    }
  }

 private:
  char bytes_[256];
  std::size_t used_ = 0;
};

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
  if (signals_ < 0 || stop_ < 0) {
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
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
    const int ready = ::poll(watched, 2, progress_.Shown() ? kRedrawMilliseconds : -1);
    if (ready < 0 && errno != EINTR) {
      // No more watching: a signal is taken by this thread and ends the program as by default.
      const sigset_t set = WatchedSignals();
      ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      return;
    }
    // A signal that came before the end of the run ends it, even when this
    // thread was woken so late that the run has ended meanwhile.
    if (watched[0].revents != 0) {
      signalfd_siginfo received{};
      if (::read(signals_, &received, sizeof received) == sizeof received) {
        EndInterrupted(static_cast<int>(received.ssi_signo), incomplete_, console_);
      }
    }
    if (watched[1].revents != 0) return;
    progress_.Redraw();
  }
}

void EndInterrupted(int signal, IncompleteFiles &incomplete, Console &console) {
  incomplete.HoldForGood();
  FreezeOtherThreads();
  const std::size_t removed = incomplete.RemoveAllHeld();
  // A reader that has gone wants nothing more, as with gzip: no message.
  if (signal == SIGPIPE) ::_exit(128 + signal);
  // Written without the console, whose lock a stopped thread may hold, and
  // without allocating.
  FixedText text;
  if (console.ShowsProgressInPlace()) text << "\r\x1b[K";
  const char *abbreviation = ::sigabbrev_np(signal);
  text << "yenc: interrupted by SIG" << (abbreviation != nullptr ? abbreviation : "?");
  if (removed == 1) text << "; removed the 1 file of a set that was not complete";
  if (removed > 1) text << "; removed the " << removed << " files of sets that were not complete";
  text << "\n";
  text.WriteTo(STDERR_FILENO);
  // Nothing else is to be done: the buffered output is incomplete anyway.
  ::_exit(128 + signal);
}

}  // namespace yenc_cli
